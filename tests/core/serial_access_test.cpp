// What a user whose account may not open the serial port is told: the group
// to join and the command for it, or why joining would not help. The cases
// read the English text; the Chinese one carries the same commands.
#include <gtest/gtest.h>

#include <vector>

#include <QFile>
#include <QTemporaryDir>

#include "english_translator.h"
#include "transport/serial_access.h"

namespace vantrel {
namespace {

// Baseline facts for a refused open that joining the group would cure. Neither membership flag is
// set here, so the cases that leave them alone rely on their defaults meaning "not a member".
SerialAccessFacts Dialout() {
    SerialAccessFacts f;
    f.path = QStringLiteral("/dev/ttyACM0");
    f.group = QStringLiteral("dialout");
    // Shows in the message only when the group's name is empty: the commands then read "usermod
    // -aG 20".
    f.groupId = 20;
    f.owner = QStringLiteral("root");
    // Octal, as chmod takes it. The group digit 6 grants read and write, so membership is enough;
    // the cases below lower it to 4 (read only) or 0, and the expected advice turns from usermod
    // to chmod.
    f.mode = 0660;
    f.user = QStringLiteral("alice");
    return f;
}

TEST(SerialAccessMessage, SaysWhatToDo) {
    // One row of the table: `change` edits a fresh baseline, then every string in `says` must
    // occur in the message and none in `never` may.
    struct Case {
        const char* what;
        void (*change)(SerialAccessFacts&);
        std::vector<const char*> says;
        std::vector<const char*> never;
    };
    const Case cases[] = {
        {"not in the group",
         [](SerialAccessFacts&) {},
         {"Permission denied: /dev/ttyACM0", "\"dialout\"", "\"alice\"",
          "sudo usermod -aG dialout alice", "log out and in again"},
         {"newgrp", "chmod"}},
        {"added, but not since the last login",
         [](SerialAccessFacts& f) { f.accountInGroup = true; },
         {"\"dialout\"", "log out and in again", "newgrp dialout"},
         {"usermod", "chmod"}},
        {"a group without a name: its id serves the commands",
         [](SerialAccessFacts& f) { f.group.clear(); },
         {"\"20\"", "sudo usermod -aG 20 alice"},
         {}},
        {"an account without a name",
         [](SerialAccessFacts& f) { f.user.clear(); },
         {"sudo usermod -aG dialout $USER"},
         {}},
        {"the group may only read: joining it would not help",
         [](SerialAccessFacts& f) { f.mode = 0640; },
         {"owner \"root\"", "mode 0640", "sudo chmod g+rw /dev/ttyACM0"},
         {"usermod"}},
        {"owner only",
         [](SerialAccessFacts& f) {
             f.mode = 0600;
             f.group = QStringLiteral("root");
         },
         {"mode 0600", "group \"root\"", "sudo chmod g+rw"},
         {"usermod"}},
        {"already in the group: the group is not the reason",
         [](SerialAccessFacts& f) {
             // Both flags are needed here: with `accountInGroup` alone, as in the second case, the
             // message still asks for a new login.
             f.accountInGroup = true;
             f.sessionInGroup = true;
         },
         {"/dev/ttyACM0", "\"alice\""},
         {"usermod", "newgrp", "log out"}},
    };
    // Stays in scope for the whole loop, since the strings are compared in English. The Chinese
    // test below creates no translator.
    const EnglishTranslator english;
    ASSERT_TRUE(english.Loaded());
    for (const Case& c : cases) {
        // Built anew for each case, so that a cleared name or a lowered mode does not carry over
        // into the next one.
        SerialAccessFacts f = Dialout();
        c.change(f);
        const QString text = SerialAccessMessage(f, QStringLiteral("Permission denied"));
        for (const char* s : c.says) {
            EXPECT_TRUE(text.contains(QString::fromUtf8(s))) << c.what << ": " << s << " in\n"
                                                             << text.toStdString();
        }
        for (const char* s : c.never) {
            EXPECT_FALSE(text.contains(QString::fromUtf8(s))) << c.what << ": " << s << " in\n"
                                                              << text.toStdString();
        }
        EXPECT_FALSE(text.contains(QLatin1Char('\n'))) << c.what << ": one line";
    }
}

TEST(SerialAccessMessage, InChineseWithTheSameCommands) {
    // The unchanged baseline, so the command must match that of the first English case.
    const QString text = SerialAccessMessage(Dialout(), QStringLiteral("Permission denied"));
    EXPECT_EQ(text, QStringLiteral(
                        "Permission denied：/dev/ttyACM0 属于组“dialout”，账户“alice”不在组内；"
                        "执行“sudo usermod -aG dialout alice”加入该组，然后注销并重新登录"));
}

// Only a refusal of the permissions gets the advice: a port this process may
// open (one another program holds locked, say) or one that is not there
// keeps the platform's text.
TEST(SerialOpenErrorText, KeepsThePlatformTextWhenPermissionsAreNotTheReason) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("ttyFake"));
    QFile node(path);
    // Opening for writing creates the file, which this process then owns and may open, so the
    // lookup has no refusal to explain.
    ASSERT_TRUE(node.open(QIODevice::WriteOnly));
    node.close();
    EXPECT_FALSE(LookUpSerialAccess(path).has_value());
    EXPECT_EQ(SerialOpenErrorText(path, QStringLiteral("The device is already locked")),
              QStringLiteral("The device is already locked"));
    // This name was never created in the directory: a missing path yields no facts either.
    EXPECT_FALSE(LookUpSerialAccess(dir.filePath(QStringLiteral("gone"))).has_value());
}

}  // namespace
}  // namespace vantrel
