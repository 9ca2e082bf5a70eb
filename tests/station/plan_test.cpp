// The plan reader: a plan with every kind of step, and each kind of
// mistake named with its file and line.
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "calib/calib_file.h"
#include "station/plan.h"

namespace vantrel::station_test {
namespace {

using namespace vantrel::station;

// Every test gets a fresh folder with the things a plan may point to: a 1000-byte image, a
// readable calibration file and an empty "tables" folder. The mistake cases rely on what is here
// and what is not: images/none.bin must stay absent, and images/fw.bin must stay a file that does
// not load as a calibration file.
class PlanFiles : public ::testing::Test {
  protected:
    // A failed ASSERT here is fatal, and GoogleTest then leaves out the test body, so no test runs
    // against a half-made folder.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("images")));
        ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("tables")));
        QFile image(dir.filePath(QStringLiteral("images/fw.bin")));
        ASSERT_TRUE(image.open(QIODevice::WriteOnly));
        image.write(QByteArray(1000, '\x5A'));
        image.close();
        calib::CalibFile table;
        table.words.fill(0x1234);
        // SaveCalibFile answers with an error text, so an empty answer means the file was written.
        ASSERT_TRUE(
            calib::SaveCalibFile(dir.filePath(QStringLiteral("model.cal")), table).isEmpty());
    }
    // ParsePlan is given the text itself and needs this path only to resolve relative paths and to
    // name the plan in errors. The file exists only in the test that writes it for LoadPlan.
    std::string PlanPath() const { return dir.filePath(QStringLiteral("line.toml")).toStdString(); }
    std::string In(const char* name) const {
        return dir.filePath(QString::fromUtf8(name)).toStdString();
    }

    // The folder and its contents are deleted with the fixture object, which GoogleTest builds
    // anew for each test.
    QTemporaryDir dir;
};

constexpr const char* kGoodPlan = R"toml(name = "VT line"

[[step]]
kind = "identify"
ask_serial = true
hardware_version = "0200"

[[step]]
kind = "upgrade"
name = "flash"
image = "images/fw.bin"
software_version = "0104"

[[step]]
kind = "calibration"
restore_folder = "tables"
verify = false

[[step]]
kind = "check"
name = "outputs"
go_on = true
settle_ms = 200
  [[step.set]]
  output = "dc_volts"
  value = 2000
  [[step.set]]
  output = "tvcc"
  value = 3.3
  [[step.set]]
  output = "generator"
  wave = "square"
  vpp_mv = 2000
  frequency_hz = 1000
  [[step.reading]]
  meter = "ch1_voltage"
  min = 1.95
  max = 2.05
  unit = "V"
  [[step.reading]]
  adc = "tvcc_voltage"
  max = 40000
  [[step.reading]]
  capture = "frequency_hz"
  channel = 2
  min = 990
  max = 1010
  unit = "Hz"
  [[step.gpio]]
  write = 0x155
  [[step.gpio]]
  write = 0x3FF
  expect = 0x2AA
  [[step.lua]]
  command = "print(1+1)"
  expect = "2"
)toml";

TEST_F(PlanFiles, AGoodPlanGivesEveryStepWithItsLimitsAndPaths) {
    const LoadedPlan loaded = ParsePlan(kGoodPlan, PlanPath());
    ASSERT_TRUE(loaded.plan) << loaded.error.Text();
    const Plan& plan = *loaded.plan;
    EXPECT_EQ(plan.name, "VT line");
    // The plan's folder is its path without the file name, and relative paths in the steps start
    // from there.
    EXPECT_EQ(plan.folder, dir.path().toStdString());
    // The hash covers the plan's text byte for byte, so a changed comment or space gives another
    // value.
    EXPECT_EQ(plan.sha256,
              QCryptographicHash::hash(QByteArray(kGoodPlan), QCryptographicHash::Sha256)
                  .toHex()
                  .toStdString());
    // Fatal on purpose, since the lines below index the steps.
    ASSERT_EQ(plan.steps.size(), 4U);
    EXPECT_EQ(plan.steps[0].name, "identify");  // the kind when no name is given
    EXPECT_EQ(plan.steps[0].line, 3);
    // std::get throws when the variant holds another type, so this also proves that "identify" was
    // read as an IdentifyStep.
    EXPECT_TRUE(std::get<IdentifyStep>(plan.steps[0].config).askSerial);
    EXPECT_EQ(std::get<IdentifyStep>(plan.steps[0].config).hardwareVersion, "0200");

    const auto& upgrade = std::get<UpgradeStep>(plan.steps[1].config);
    EXPECT_EQ(plan.steps[1].name, "flash");
    EXPECT_EQ(upgrade.image, In("images/fw.bin"));
    EXPECT_EQ(upgrade.softwareVersion, "0104");

    const auto& calibration = std::get<CalibrationStep>(plan.steps[2].config);
    EXPECT_EQ(calibration.restoreFolder, In("tables"));
    // A calibration step names a folder or a file but not both, so the one left out stays empty.
    EXPECT_TRUE(calibration.restoreFile.empty());
    EXPECT_FALSE(calibration.verify);
    // This step has no go_on key, and without one a failure does not let the plan go on.
    EXPECT_FALSE(plan.steps[2].goOn);

    const auto& check = std::get<CheckStep>(plan.steps[3].config);
    EXPECT_TRUE(plan.steps[3].goOn);
    EXPECT_EQ(check.settleMs, 200);
    ASSERT_EQ(check.outputs.size(), 3U);
    EXPECT_EQ(check.outputs[0].kind, OutputKind::DcVolts);
    EXPECT_EQ(check.outputs[0].value, 2000);
    EXPECT_EQ(check.outputs[1].kind, OutputKind::Tvcc);
    EXPECT_EQ(check.outputs[1].value, 3.3);
    EXPECT_EQ(check.outputs[2].wave, "square");
    // The plan gives the square wave no duty cycle, so this is the reader's default.
    EXPECT_EQ(check.outputs[2].dutyPercent, 50);
    ASSERT_EQ(check.readings.size(), 3U);
    EXPECT_EQ(check.readings[0].source, ReadingSource::Meter);
    EXPECT_EQ(check.readings[0].limits.min, 1.95);
    EXPECT_EQ(check.readings[0].limits.unit, "V");
    EXPECT_EQ(check.readings[1].source, ReadingSource::Adc);
    // This reading has only a "max". The lower limit must stay unset and not become a number that
    // could fail a value.
    EXPECT_FALSE(check.readings[1].limits.min);
    EXPECT_EQ(check.readings[1].limits.max, 40000);
    EXPECT_EQ(check.readings[2].source, ReadingSource::Capture);
    EXPECT_EQ(check.readings[2].channel, 2);
    ASSERT_EQ(check.gpio.size(), 2U);
    EXPECT_EQ(check.gpio[0].expect, 0x155);  // what was written, unless told
    // An "expect" key wins over the written pattern: 0x3FF sets all ten lines, yet only 0x2AA,
    // every second one, has to read back.
    EXPECT_EQ(check.gpio[1].expect, 0x2AA);
    ASSERT_EQ(check.lua.size(), 1U);
    EXPECT_EQ(check.lua[0].expect, "2");
}

TEST_F(PlanFiles, AnAbsolutePathIsKeptAndAFileIsReadFromDisk) {
    // The path goes into a quoted TOML string as it is. That works because Qt gives paths with
    // forward slashes, while a backslash would start an escape.
    const std::string image = In("images/fw.bin");
    const std::string text =
        "[[step]]\nkind = \"upgrade\"\nimage = \"" + image + "\"\nsoftware_version = \"0104\"\n";
    QFile file(QString::fromStdString(PlanPath()));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text.data(), static_cast<qint64>(text.size()));
    file.close();
    // Read from another folder: the image is where the plan says.
    const LoadedPlan loaded = LoadPlan(PlanPath());
    ASSERT_TRUE(loaded.plan) << loaded.error.Text();
    // An absolute path must come through unchanged and not be joined to the plan's folder a second
    // time.
    EXPECT_EQ(std::get<UpgradeStep>(loaded.plan->steps[0].config).image, image);

    const LoadedPlan missing = LoadPlan(In("nowhere.toml"));
    EXPECT_FALSE(missing.plan);
    EXPECT_EQ(missing.error.line, 0);
    EXPECT_NE(missing.error.Text().find("nowhere.toml: cannot read the plan"), std::string::npos)
        << missing.error.Text();
}

TEST_F(PlanFiles, EachMistakeIsNamedWithItsLine) {
    const struct {
        const char* text;
        int line;
        const char* says;
    } cases[] = {
        {"[[step]\nkind = 1\n", 1, ""},  // TOML's own syntax error
        {"name = \"x\"\n", 0, "the plan has no [[step]]"},
        {"title = \"x\"\n[[step]]\nkind = \"identify\"\n", 1, "unknown key \"title\""},
        {"[[step]]\nname = \"a\"\n", 1, "step 1: \"kind\" is missing"},
        {"[[step]]\nkind = \"identify\"\n[[step]]\nkind = \"flash\"\n", 4,
         "step 2: unknown kind \"flash\" (one of identify, upgrade, calibration, check)"},
        {"[[step]]\nkind = \"identify\"\ngo_on = \"yes\"\n", 3, "\"go_on\" must be true or false"},
        {"[[step]]\nkind = \"identify\"\nask_serial = true\nserial = 1\n", 4,
         "unknown key \"serial\" in a identify step"},
        {"[[step]]\nkind = \"upgrade\"\nimage = \"images/none.bin\"\nsoftware_version = \"1\"\n", 1,
         "cannot read the image"},
        {"[[step]]\nkind = \"upgrade\"\nimage = \"images/fw.bin\"\n", 1,
         "\"software_version\" is missing"},
        {"[[step]]\nkind = \"calibration\"\nrestore_folder = \"tables\"\nrestore_file = "
         "\"model.cal\"\n",
         1, "not both"},
        {"[[step]]\nkind = \"calibration\"\nrestore_folder = \"none\"\n", 1, "is not a folder"},
        {"[[step]]\nkind = \"calibration\"\nrestore_file = \"images/fw.bin\"\n", 1, "fw.bin: "},
        {"[[step]]\nkind = \"check\"\n", 1, "a check step checks something"},
        {"[[step]]\nkind = \"check\"\n[[step.reading]]\nmeter = \"ch1_voltage\"\nmin = 5\nmax = "
         "4\n",
         5, "step 1 (check): \"min\" is above \"max\""},
        {"[[step]]\nkind = \"check\"\n[[step.reading]]\nmeter = \"ch1_voltage\"\n", 3,
         "needs \"min\", \"max\" or both"},
        {"[[step]]\nkind = \"check\"\n[[step.reading]]\nmeter = \"ch9\"\nmax = 1\n", 3,
         "unknown meter \"ch9\""},
        {"[[step]]\nkind = \"check\"\n[[step.reading]]\nadc = \"ntc_temperature\"\nmax = 1\n", 3,
         "no ADC value behind"},
        {"[[step]]\nkind = \"check\"\n[[step.reading]]\nmeter = \"ch1_voltage\"\ncapture = "
         "\"min_v\"\nmax = 1\n",
         3, "names one \"meter\", \"adc\" or \"capture\""},
        {"[[step]]\nkind = \"check\"\n[[step.reading]]\ncapture = \"min_v\"\nchannel = 3\nmax = "
         "1\n",
         5, "\"channel\" must be a whole number from 1 to 2"},
        {"[[step]]\nkind = \"check\"\n[[step.reading]]\nmeter = \"ch1_voltage\"\nmax = \"2\"\n", 5,
         "\"max\" must be a number"},
        {"[[step]]\nkind = \"check\"\n[[step.gpio]]\nwrite = 0x400\n", 4,
         "\"write\" must be a whole number from 0 to 1023"},
        {"[[step]]\nkind = \"check\"\n[[step.lua]]\ncommand = \"print(1)\"\nexpect = \"(\"\n", 5,
         "\"expect\" is not a regular expression"},
        {"[[step]]\nkind = \"check\"\n[[step.set]]\noutput = \"tvcc\"\nvalue = 4\n[[step.gpio]]\n"
         "write = 1\n",
         3, "tvcc \"value\" must be one of"},
        {"[[step]]\nkind = \"check\"\n[[step.set]]\noutput = \"laser\"\n[[step.gpio]]\nwrite = 1\n",
         3, "unknown output \"laser\""},
        {"[[step]]\nkind = \"check\"\nset = 1\n", 3, "\"set\" must be written [[step.set]]"},
    };
    // A plan accepted by mistake ends the loop, because its error would mean nothing. A wrong line
    // or text only marks its case, and the remaining ones still run.
    for (const auto& c : cases) {
        const LoadedPlan loaded = ParsePlan(c.text, PlanPath());
        ASSERT_FALSE(loaded.plan) << c.text;
        EXPECT_EQ(loaded.error.line, c.line) << c.text << loaded.error.Text();
        EXPECT_NE(loaded.error.what.find(c.says), std::string::npos)
            << c.text << " gave: " << loaded.error.Text();
        const std::string prefix =
            PlanPath() + (c.line > 0 ? ":" + std::to_string(c.line) : std::string()) + ": ";
        // rfind with position 0 can match only at the very start, so this is a starts-with test.
        EXPECT_EQ(loaded.error.Text().rfind(prefix, 0), 0U) << loaded.error.Text();
    }
}

}  // namespace
}  // namespace vantrel::station_test
