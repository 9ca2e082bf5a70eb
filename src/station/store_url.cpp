#include "station/store_url.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <cstring>

namespace vantrel::station {
namespace {

constexpr char kDefaultFile[] = "station.sqlite";

std::string Decoded(const QString& part) {
    return QUrl::fromPercentEncoding(part.toUtf8()).toStdString();
}

bool Fail(std::string* error, const std::string& why) {
    if (error) {
        *error = why;
    }
    return false;
}

bool ParsePort(const QString& text, int* port, std::string* error) {
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value < 1 || value > 65535) {
        return Fail(error, "the port '" + text.toStdString() + "' is not 1..65535");
    }
    *port = value;
    return true;
}

// The authority "user:password@host:port" and the path "/dbname" are split
// by hand, not by QUrl: QUrl would refuse a %2F-encoded socket folder as a
// host, and the password must not end up in its error texts.
bool ParsePostgres(const QString& rest, StoreUrl* out, std::string* error) {
    const qsizetype slash = rest.indexOf(u'/');
    if (slash < 0) {
        return Fail(error, "a PostgreSQL URL needs a database name: postgresql://HOST/DBNAME");
    }
    QString authority = rest.left(slash);
    QString path = rest.mid(slash + 1);
    QString query;
    if (const qsizetype q = path.indexOf(u'?'); q >= 0) {
        query = path.mid(q + 1);
        path.truncate(q);
    }
    out->dbname = Decoded(path);
    if (out->dbname.empty()) {
        return Fail(error, "a PostgreSQL URL needs a database name: postgresql://HOST/DBNAME");
    }
    if (const qsizetype at = authority.lastIndexOf(u'@'); at >= 0) {
        const QString credentials = authority.left(at);
        authority = authority.mid(at + 1);
        const qsizetype colon = credentials.indexOf(u':');
        out->user = Decoded(credentials.left(colon));
        if (colon >= 0) {
            out->password = Decoded(credentials.mid(colon + 1));
        }
    }
    // An IPv6 host is bracketed; its colons are not the port's.
    const qsizetype close = authority.lastIndexOf(u']');
    const qsizetype colon = authority.lastIndexOf(u':');
    if (colon >= 0 && colon > close) {
        if (!ParsePort(authority.mid(colon + 1), &out->port, error)) {
            return false;
        }
        authority.truncate(colon);
    }
    if (authority.startsWith(u'[') && authority.endsWith(u']')) {
        authority = authority.mid(1, authority.size() - 2);
    }
    out->host = Decoded(authority);
    for (const QString& pair : query.split(u'&', Qt::SkipEmptyParts)) {
        const qsizetype eq = pair.indexOf(u'=');
        const QString key = pair.left(eq);
        const QString value = eq < 0 ? QString() : pair.mid(eq + 1);
        if (key == QLatin1String("host")) {
            out->host = Decoded(value);
        } else if (key == QLatin1String("port")) {
            if (!ParsePort(value, &out->port, error)) {
                return false;
            }
        } else {
            return Fail(error, "unknown PostgreSQL URL parameter '" + key.toStdString() + "'");
        }
    }
    return true;
}

}  // namespace

std::string StoreUrl::Describe() const {
    if (kind == Kind::Sqlite) {
        return "sqlite:" + path;
    }
    std::string text = "postgresql://";
    if (!user.empty()) {
        text += user + "@";
    }
    text += host.empty() || host.front() != '/' ? host : "";
    if (port != 0) {
        text += ":" + std::to_string(port);
    }
    text += "/" + dbname;
    if (!host.empty() && host.front() == '/') {
        text += "?host=" + host;
    }
    return text;
}

std::optional<StoreUrl> ParseStoreUrl(const std::string& url, const std::string& planPath,
                                      std::string* error) {
    const QString text = QString::fromStdString(url);
    StoreUrl out;
    if (text.isEmpty()) {
        const QDir folder = planPath.empty()
                                ? QDir::current()
                                : QFileInfo(QString::fromStdString(planPath)).absoluteDir();
        out.path = folder.absoluteFilePath(QLatin1String(kDefaultFile)).toStdString();
        return out;
    }
    if (text.startsWith(QLatin1String("sqlite:"))) {
        out.path = text.mid(7).toStdString();
        if (out.path.empty()) {
            Fail(error, "sqlite: needs the database file's PATH");
            return std::nullopt;
        }
        return out;
    }
    for (const char* scheme : {"postgresql://", "postgres://"}) {
        if (text.startsWith(QLatin1String(scheme))) {
            out.kind = StoreUrl::Kind::Postgres;
            if (!ParsePostgres(text.mid(qsizetype(std::strlen(scheme))), &out, error)) {
                return std::nullopt;
            }
            return out;
        }
    }
    Fail(error, "unknown database URL (sqlite:PATH or postgresql://USER@HOST[:PORT]/DBNAME)");
    return std::nullopt;
}

}  // namespace vantrel::station
