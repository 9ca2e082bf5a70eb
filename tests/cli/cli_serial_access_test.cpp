// vantrel-cli run by an account that may not open the port: it says which
// group to join and how, as a user sees it. The account is "nobody", which
// the test switches to in the child process; that needs root.
#include <gtest/gtest.h>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace {

// Runs vantrel-cli under an account without rights to a device file and checks the advice it
// prints on stderr. The test, as root, looks up the ids, makes files with a chosen group and mode
// in a temporary directory, and hands their paths to RunCliAs. That helper drops root in the child
// only, so the test can still chown the next file. A run that does not start or finish comes back
// as exit code -1 with an empty err, which fails the check for status 1.
struct CliRun {
    int exitCode = -1;
    QString err;
};

// vantrel-cli as `uid`:`gid` with no other groups.
CliRun RunCliAs(uid_t uid, gid_t gid, const QStringList& args) {
    QProcess p;
    p.setChildProcessModifier([uid, gid] {
        // The order matters: once setuid has given up root, setgroups and setgid would be refused.
        // _exit ends the forked child without running the parent's exit handlers.
        if (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0) {
            _exit(125);
        }
    });
    p.start(QStringLiteral(VANTREL_CLI_PATH), args);
    CliRun r;
    if (!p.waitForStarted(10000) || !p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished(1000);
        return r;
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

TEST(CliSerialAccess, RefusedPortTellsTheGroupAndTheCommand) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "switching to another account needs root";
    }
    const passwd* nobody = getpwnam("nobody");
    const group* dialout = getgrnam("dialout");
    if (nobody == nullptr || dialout == nullptr) {
        GTEST_SKIP() << "no account nobody or group dialout here";
    }
    // The ids are copied because getpwnam and getgrnam return static storage that later calls may
    // overwrite.
    const uid_t uid = nobody->pw_uid;
    const gid_t gid = nobody->pw_gid;
    const gid_t dialoutGid = dialout->gr_gid;

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // QTemporaryDir lets only its owner in. With 0711 nobody can reach the files by path, so the
    // refusal comes from the file's own mode.
    ASSERT_EQ(chmod(QFile::encodeName(dir.path()).constData(), 0711), 0);

    struct Case {
        const char* what;
        gid_t group;
        mode_t mode;
        std::vector<const char*> says;
        // Advice that would not help: joining a group gains nothing under mode 0600, and 0660
        // needs no chmod.
        const char* never;
    };
    const Case cases[] = {
        {"a port of the group dialout",
         dialoutGid,
         0660,
         {"Permission denied", "\"dialout\"", "\"nobody\"", "sudo usermod -aG dialout nobody"},
         "chmod"},
        {"a port only its owner may open", 0, 0600, {"mode 0600", "sudo chmod g+rw"}, "usermod"},
    };
    int n = 0;
    for (const Case& c : cases) {
        const QString path = dir.filePath(QStringLiteral("ttyRefused%1").arg(n++));
        QFile node(path);
        ASSERT_TRUE(node.open(QIODevice::WriteOnly));
        node.close();
        const QByteArray name = QFile::encodeName(path);
        ASSERT_EQ(chown(name.constData(), 0, c.group), 0);
        ASSERT_EQ(chmod(name.constData(), c.mode), 0);

        const CliRun r = RunCliAs(uid, gid,
                                  {QStringLiteral("--serial"), path, QStringLiteral("--timeout"),
                                   QStringLiteral("1000"), QStringLiteral("meters")});
        EXPECT_EQ(r.exitCode, 1) << c.what << "\n" << r.err.toStdString();
        const QString line = QStringLiteral("cannot open %1: ").arg(path);
        EXPECT_TRUE(r.err.startsWith(line)) << c.what << "\n" << r.err.toStdString();
        for (const char* s : c.says) {
            EXPECT_TRUE(r.err.contains(QString::fromUtf8(s))) << c.what << ": " << s << " in\n"
                                                              << r.err.toStdString();
        }
        EXPECT_FALSE(r.err.contains(QString::fromUtf8(c.never))) << c.what << "\n"
                                                                 << r.err.toStdString();
    }
}

}  // namespace
