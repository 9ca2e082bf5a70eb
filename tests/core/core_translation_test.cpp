// The core's texts in English with the translation installed, their numbers
// in place, and the Chinese source texts without it; the command line's
// choice of language by locale.
#include <gtest/gtest.h>

#include <functional>

#include <QRegularExpression>

#include "calib/input_points.h"
#include "calib/output_points.h"
#include "english_translator.h"
#include "lua/lua_command.h"
#include "lua/lua_listener.h"
#include "outputs/dc_outputs.h"
#include "outputs/generator_block.h"
#include "scope/measurements.h"
#include "scope/spectrum.h"
#include "settings/core_translation.h"
#include "settings/serial_port.h"
#include "upgrade/upgrade_machine.h"

namespace vantrel {
namespace {

// One character of the ranges is enough. They take in full-width punctuation as well, so an
// English text that kept a "：" (U+FF1A) still counts as Chinese.
bool HasChinese(const QString& text) {
    static const QRegularExpression cjk(QStringLiteral("[\\x{3000}-\\x{9fff}\\x{ff00}-\\x{ffef}]"));
    return text.contains(cjk);
}

// The text is a function and not a string because the language is settled when it is called: the
// same row gives Chinese without the translator and English with it.
struct Composed {
    const char* what;
    std::function<QString()> text;
    const char* chinese;
    const char* english;
};

const Composed kComposed[] = {
    {"upgrade progress", [] { return upgrade::ProgressLabel(42); }, "进度：42%", "Progress: 42%"},
    {"upgrade time", [] { return upgrade::ElapsedLabel(7); }, "耗时：7秒", "Elapsed: 7 s"},
    {"serial status",
     [] { return settings::SerialStatusText(true, QStringLiteral("/dev/ttyACM0"), 2000000, 3); },
     "当前串口已打开:/dev/ttyACM0 波特率: 2000000   奇偶校验: 奇校验",
     "Serial port open: /dev/ttyACM0 baud rate: 2000000   parity: Odd"},
    {"datagrams dropped", [] { return lua::DroppedDatagramsLine(7777, 12); },
     "UDP 7777监听端口：数据来得过快，12个数据报未显示",
     "UDP port 7777: data came too fast, 12 datagrams not shown"},
    {"Lua text too long", [] { return lua::PrepareLuaCommand(QString(2100, u'x')).error; },
     "Lua程序过长：2100 字节，最多 2032 字节，未发送",
     "The Lua program is too long: 2100 bytes, at most 2032 bytes; not sent"},
    {"DC voltage out of range",
     [] { return outputs::DcVoltageWrite(QStringLiteral("40000")).error; },
     "直流电压（mV）：40000 超出范围（-32768 到 32767），未发送",
     "DC voltage (mV): 40000 is out of range (-32768 to 32767); not sent"},
    {"generator levels out of range",
     [] {
         // The levels are the offset plus and minus half the amplitude: 30000 - 10000 = 20000 mV
         // and 30000 + 10000 = 40000 mV. Each box holds a valid integer by itself; only the high
         // level passes 32767.
         outputs::GeneratorSettings g;
         g.amplitude = QStringLiteral("20000");
         g.offset = QStringLiteral("30000");
         g.frequency = QStringLiteral("1000");
         g.duty = QStringLiteral("50");
         g.count = QStringLiteral("1");
         return outputs::BuildGeneratorBlock(g, true).error;
     },
     "输出电平超出范围：低电平 20000 mV、高电平 40000 mV，须在 -32768 到 32767 mV 之间，未发送",
     "Output level out of range: low level 20000 mV, high level 40000 mV, must be between -32768 "
     "and 32767 mV; not sent"},
    {"generator box not a number",
     [] {
         // The other boxes keep their defaults; the message expected is the one that names the
         // amplitude.
         outputs::GeneratorSettings g;
         g.amplitude = QStringLiteral("abc");
         return outputs::BuildGeneratorBlock(g, true).error;
     },
     "幅度Vpp(mV)：“abc”不是整数，未发送",
     "Amplitude Vpp (mV): \"abc\" is not an integer; not sent"},
    {"generator state", [] { return outputs::WaveOutput().Caption(); }, "输出关闭", "Output off"},
    {"calibration set point out of range",
     [] {
         // The button's output and point are dereferenced unchecked, so the name has to be one the
         // table knows.
         const calib::SetButton b = calib::FindSetButton(u"Button19");
         return calib::PressSetButton(*b.output, *b.point, QStringLiteral("70000")).error;
     },
     "DAC电压 第1点 = 70000 超出16位范围 (0..65535)，未发送",
     "DAC voltage Point 1 = 70000 is outside the 16-bit range (0..65535), not sent"},
    {"calibration point logged",
     [] {
         // The reading of 1.5 has to come out as x1=1.500 and the typed 2.25 as y1=2.250, both
         // with three decimals.
         const readings::AdcValues adc{1.5F};
         return calib::PressInputPoint(calib::kInputPoints[0], adc, QStringLiteral("2.25"), u'.')
             .log.join(u'|');
     },
     "CH1电压校准点1: x1=1.500, y1=2.250", "CH1 voltage calibration point 1: x1=1.500, y1=2.250"},
};

TEST(CoreTranslation, ComposedMessagesInEnglishWithTheirNumbers) {
    // This pass has to come before the translator exists; once it is installed the same calls give
    // English.
    for (const Composed& c : kComposed) {
        EXPECT_EQ(c.text(), QString::fromUtf8(c.chinese)) << c.what << ", no translator";
    }
    // Installed for the rest of this scope only. The last test of the file expects Chinese again,
    // so the translator must not outlive its test.
    const EnglishTranslator english;
    // Without the translation file every row below would fail on its text, so the test stops here
    // and names the directory it looked in.
    ASSERT_TRUE(english.Loaded()) << "vantrel_core_en.qm in " VANTREL_BUILD_TRANSLATIONS;
    for (const Composed& c : kComposed) {
        EXPECT_EQ(c.text(), QString::fromUtf8(c.english)) << c.what;
    }
}

// The tables' captions are source texts marked where they stand: each one
// has its English, and none is left behind in Chinese.
TEST(CoreTranslation, EveryCaptionOfTheTablesHasItsEnglish) {
    // Collected as calls, not as strings, since each one is made twice: first without the
    // translator, then with it.
    std::vector<std::function<QString()>> texts;
    for (const scope::MeasurementInfo& i : scope::kMeasurementInfo) {
        // The reference captured is to the table's own element, which outlives the loop. A loop
        // variable taken by value would leave the call with a dangling reference.
        texts.emplace_back([&i] { return scope::Caption(i); });
    }
    for (const scope::MeasurementInfo& i : scope::kBetweenInfo) {
        texts.emplace_back([&i] { return scope::Caption(i); });
    }
    for (const scope::SpectrumWindowInfo& w : scope::kSpectrumWindows) {
        texts.emplace_back([&w] { return scope::Caption(w); });
    }
    // Walks the enumeration by number, which needs values without gaps from 0 and NotFinite as the
    // last. A reason added after NotFinite would go unchecked here.
    for (int r = 0; r <= static_cast<int>(scope::Unmeasurable::NotFinite); ++r) {
        // The counter is captured by value, because it changes with each turn and is gone when the
        // calls are made.
        texts.emplace_back([r] { return scope::ReasonText(static_cast<scope::Unmeasurable>(r)); });
    }
    for (const calib::InputPoint& p : calib::kInputPoints) {
        texts.emplace_back([&p] {
            // Only the wording matters here, so any valid number will do as the typed value.
            // Joining the log lines lets one check cover them all.
            return calib::PressInputPoint(p, {}, QStringLiteral("1"), u'.').log.join(u'|');
        });
    }
    std::vector<QString> chinese;
    for (const auto& text : texts) {
        chinese.push_back(text());
        // A caption without Chinese in its source text would pass the English check below even if
        // it had no translation.
        EXPECT_TRUE(HasChinese(chinese.back())) << chinese.back().toStdString();
    }
    const EnglishTranslator english;
    ASSERT_TRUE(english.Loaded());
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const QString text = texts[i]();
        // An empty translation has no Chinese in it either and would slip through the next check.
        EXPECT_FALSE(text.isEmpty());
        EXPECT_FALSE(HasChinese(text)) << chinese[i].toStdString() << " -> " << text.toStdString();
    }
}

TEST(CoreTranslation, TheLocaleForMessagesByTheUsualPrecedence) {
    // The first four are the values of LANGUAGE, LC_ALL, LC_MESSAGES and LANG. A null pointer
    // leaves the variable unset, while "" sets it to nothing; both have to be passed over in the
    // search.
    struct Case {
        const char* language;
        const char* all;
        const char* messages;
        const char* lang;
        const char* chosen;
        bool chinese;
    };
    // LANGUAGE comes before LC_ALL, then LC_MESSAGES, then LANG, and the first that is not empty
    // decides: "C" in LC_MESSAGES hides a Chinese LANG. Of a LANGUAGE list the first entry that is
    // not empty counts, so ":en_GB:zh" gives en_GB. "zu_ZA" shows that a leading z does not make a
    // name Chinese.
    const Case cases[] = {
        {nullptr, "en_US.UTF-8", "zh_CN.UTF-8", "zh_CN.UTF-8", "en_US.UTF-8", false},
        {nullptr, "", "zh_TW.UTF-8", "en_GB.UTF-8", "zh_TW.UTF-8", true},
        {nullptr, nullptr, nullptr, "zh_CN.GB18030", "zh_CN.GB18030", true},
        {nullptr, nullptr, "C", "zh_CN.UTF-8", "C", false},
        {nullptr, nullptr, nullptr, "zh", "zh", true},
        {nullptr, nullptr, nullptr, "zu_ZA.UTF-8", "zu_ZA.UTF-8", false},
        {nullptr, nullptr, nullptr, "zh@pinyin", "zh@pinyin", true},
        {nullptr, nullptr, nullptr, nullptr, "", false},
        {"zh_CN:en_US", "en_US.UTF-8", nullptr, nullptr, "zh_CN", true},
        {":en_GB:zh", "zh_CN.UTF-8", nullptr, nullptr, "en_GB", false},
        {"", nullptr, nullptr, "zh_CN.UTF-8", "zh_CN.UTF-8", true},
    };
    for (const Case& c : cases) {
        // Starts out empty, so the locale of the machine that runs the test has no say.
        QProcessEnvironment env;
        const std::pair<const char*, const char*> vars[] = {{"LANGUAGE", c.language},
                                                            {"LC_ALL", c.all},
                                                            {"LC_MESSAGES", c.messages},
                                                            {"LANG", c.lang}};
        for (const auto& [name, value] : vars) {
            if (value != nullptr) {
                env.insert(QString::fromLatin1(name), QString::fromLatin1(value));
            }
        }
        const QString name = settings::MessagesLocaleName(env);
        EXPECT_EQ(name, QString::fromLatin1(c.chosen)) << c.chosen;
        EXPECT_EQ(settings::IsChineseLocaleName(name), c.chinese) << c.chosen;
    }
}

TEST(CoreTranslation, NoFileLeavesTheChineseTexts) {
    // A directory that does not exist makes the load fail; the call has to report that and leave
    // the source texts in use.
    EXPECT_FALSE(settings::InstallTranslation(QStringLiteral("vantrel_core_en"),
                                              {QStringLiteral("/nonexistent")}));
    EXPECT_EQ(upgrade::ProgressLabel(5), QStringLiteral("进度：5%"));
}

}  // namespace
}  // namespace vantrel
