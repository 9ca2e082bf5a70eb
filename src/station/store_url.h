// Where a station keeps its records, as the line names it: a SQLite file
// (the default, nothing to start) or a PostgreSQL server that every station
// of a line shares.
#pragma once

#include <optional>
#include <string>

namespace vantrel::station {

struct StoreUrl {
    enum class Kind { Sqlite, Postgres };
    Kind kind = Kind::Sqlite;
    std::string path;  // SQLite: the database file
    // PostgreSQL. An empty host is libpq's default socket; a host that starts
    // with '/' is the folder of a unix socket. An empty password leaves it to
    // libpq, which then takes PGPASSWORD or a matching line of ~/.pgpass.
    std::string user;
    std::string password;
    std::string host;
    int port = 0;  // 0: libpq's default (5432)
    std::string dbname;

    // The URL as a log or a window may show it: never the password.
    std::string Describe() const;
};

// Reads `url`:
//   ""                 station.sqlite beside the plan file (in the current
//                      folder when `planPath` is empty)
//   sqlite:PATH        that SQLite file (relative to the current folder)
//   postgresql://[user[:password]@][host][:port]/dbname[?host=DIR&port=N]
//                      (postgres:// too; parts may be %-encoded, so a socket
//                      folder can be given as the host %2Ftmp%2Fpg)
// Nothing, and the reason in `error`, for anything else.
std::optional<StoreUrl> ParseStoreUrl(const std::string& url, const std::string& planPath,
                                      std::string* error);

}  // namespace vantrel::station
