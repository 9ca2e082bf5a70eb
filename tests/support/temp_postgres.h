// A PostgreSQL 15 server of its own in a temporary folder, for the store's
// tests and benchmark: initdb, then pg_ctl with a unix socket in that folder
// and no TCP listener, so servers of tests running in parallel never meet.
// The server refuses to run as root: under root it runs as the account
// postgres, which then owns the folder. Stopped and removed at the end.
//
// Start() returns the reason when the server cannot be started here; the
// caller skips with it.
#pragma once

#include <pwd.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <optional>
#include <string>

class TempPostgres {
  public:
    // The account the server's superuser is made for, and its password:
    // connections must give it (scram-sha-256), so the tests see a real
    // password check.
    static constexpr const char* kUser = "vantrel";
    static constexpr const char* kPassword = "s3cret'pw";
    // The socket's name only; no TCP port is opened.
    static constexpr int kPort = 5432;

    // `durable`: the server syncs its commits to the disk, as a line's
    // server would; the tests leave it off for speed.
    explicit TempPostgres(bool durable = false) : durable_(durable) {}
    ~TempPostgres() { Stop(); }
    TempPostgres(const TempPostgres&) = delete;
    TempPostgres& operator=(const TempPostgres&) = delete;

    // Empty on success, else why not.
    std::string Start() {
        const QString bin = QStringLiteral("/usr/lib/postgresql/15/bin/");
        if (!QFile::exists(bin + QLatin1String("initdb"))) {
            return "PostgreSQL 15 is not installed (Debian postgresql-15)";
        }
        // Short: a unix socket's path is at most 107 bytes.
        dir_ = std::make_unique<QTemporaryDir>(QStringLiteral("/tmp/vpg-XXXXXX"));
        if (!dir_->isValid()) {
            return "no temporary folder";
        }
        if (geteuid() == 0) {
            const passwd* pg = getpwnam("postgres");
            if (!pg) {
                return "running as root and there is no account postgres to run the server";
            }
            if (chown(dir_->path().toLocal8Bit().constData(), pg->pw_uid, pg->pw_gid) != 0) {
                return "cannot give the temporary folder to the account postgres";
            }
            asPostgres_ = true;
        }
        const QString pwfile = dir_->filePath(QStringLiteral("pw"));
        {
            QFile f(pwfile);
            if (!f.open(QIODevice::WriteOnly)) {
                return "cannot write the password file";
            }
            f.write(kPassword);
        }
        if (asPostgres_) {
            Run({QStringLiteral("chown"), QStringLiteral("postgres"), pwfile});
        }
        std::string out;
        if (!Run({bin + QLatin1String("initdb"), QStringLiteral("-D"), Data(), QStringLiteral("-U"),
                  QLatin1String(kUser), QStringLiteral("--pwfile=") + pwfile,
                  QStringLiteral("--auth=scram-sha-256"), QStringLiteral("-E"),
                  QStringLiteral("UTF8"), QStringLiteral("--no-sync")},
                 asPostgres_, &out)) {
            return "initdb failed: " + out;
        }
        const QString options = QStringLiteral("-k %1 -c listen_addresses='' -p %2 -c fsync=%3")
                                    .arg(dir_->path())
                                    .arg(kPort)
                                    .arg(durable_ ? QLatin1String("on") : QLatin1String("off"));
        if (!Run({bin + QLatin1String("pg_ctl"), QStringLiteral("-D"), Data(), QStringLiteral("-o"),
                  options, QStringLiteral("-l"), dir_->filePath(QStringLiteral("log")),
                  QStringLiteral("-w"), QStringLiteral("-t"), QStringLiteral("60"),
                  QStringLiteral("start")},
                 asPostgres_, &out)) {
            return "pg_ctl start failed: " + out;
        }
        started_ = true;
        return {};
    }

    // The folder of the socket: the host of a URL.
    QString SocketDir() const { return dir_->path(); }

    // postgresql://vantrel:PASSWORD@/postgres?host=DIR&port=5432, with the
    // password left out when `withPassword` is false.
    std::string Url(bool withPassword = true) const {
        const QString credentials =
            withPassword ? QStringLiteral("%1:%2").arg(
                               QLatin1String(kUser),
                               QString::fromLatin1(QByteArray(kPassword).toPercentEncoding()))
                         : QLatin1String(kUser);
        return QStringLiteral("postgresql://%1@/postgres?host=%2&port=%3")
            .arg(credentials, SocketDir())
            .arg(kPort)
            .toStdString();
    }

  private:
    QString Data() const { return dir_->filePath(QStringLiteral("data")); }

    static bool Run(QStringList command, bool asPostgres = false, std::string* out = nullptr) {
        if (asPostgres) {
            command = QStringList{QStringLiteral("-u"), QStringLiteral("postgres"),
                                  QStringLiteral("--")} +
                      command;
            command.prepend(QStringLiteral("runuser"));
        }
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(command.takeFirst(), command);
        const bool done = p.waitForFinished(120000);
        if (out) {
            *out = p.readAll().toStdString();
        }
        return done && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }

    void Stop() {
        if (started_) {
            Run({QStringLiteral("/usr/lib/postgresql/15/bin/pg_ctl"), QStringLiteral("-D"), Data(),
                 QStringLiteral("-m"), QStringLiteral("immediate"), QStringLiteral("-w"),
                 QStringLiteral("stop")},
                asPostgres_);
            started_ = false;
        }
    }

    bool durable_ = false;
    std::unique_ptr<QTemporaryDir> dir_;
    bool asPostgres_ = false;
    bool started_ = false;
};
