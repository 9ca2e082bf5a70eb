/*
 * Runs SQL through Qt and turns a failed statement into a StoreError made of the caller's `what`
 * and the database's own text. RunSql() hands back the executed query for its rows to be read.
 * SqlTransaction sends its own BEGIN and COMMIT, worded for the database in use.
 */
#include "station/sql_query.h"

#include <QSqlError>

#include "station/sql_store.h"

namespace vantrel::station {
namespace {

[[noreturn]] void Throw(const char* what, const QSqlError& error) {
    throw StoreError(std::string(what) + ": " + error.text().toStdString());
}

void Exec(const QSqlDatabase& db, const QString& sql, const char* what) {
    QSqlQuery query(db);
    if (!query.exec(sql)) {
        Throw(what, query.lastError());
    }
}

}  // namespace

bool IsPostgres(const QSqlDatabase& db) {
    return db.driverName() == QLatin1String("QPSQL");
}

QSqlQuery RunSql(const QSqlDatabase& db, const QString& sql, const QVariantList& values,
                 const char* what) {
    QSqlQuery query(db);
    // Has to be set before the query runs. Rows can then be read only forwards, which spares Qt
    // from caching them.
    query.setForwardOnly(true);
    // PostgreSQL cannot prepare every statement (SET, CREATE): one without
    // values runs as it stands.
    if (values.isEmpty()) {
        if (!query.exec(sql)) {
            Throw(what, query.lastError());
        }
        return query;
    }
    if (!query.prepare(sql)) {
        Throw(what, query.lastError());
    }
    for (const QVariant& value : values) {
        query.addBindValue(value);
    }
    if (!query.exec()) {
        Throw(what, query.lastError());
    }
    return query;
}

SqlTransaction::SqlTransaction(const QSqlDatabase& db, Mode mode) : db_(db) {
    QString begin;
    if (IsPostgres(db_)) {
        begin = mode == Mode::Read ? QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ")
                                   : QStringLiteral("BEGIN");
    } else {
        begin = mode == Mode::Read ? QStringLiteral("BEGIN") : QStringLiteral("BEGIN IMMEDIATE");
    }
    Exec(db_, begin, "starting a transaction");
    // Reached only when BEGIN succeeded, so there is something to roll back.
    open_ = true;
}

SqlTransaction::~SqlTransaction() {
    if (open_) {
        // The result is ignored on purpose: this may run while a StoreError is unwinding, and a
        // second exception would end the program.
        QSqlQuery(db_).exec(QStringLiteral("ROLLBACK"));
    }
}

void SqlTransaction::Commit() {
    // A commit that fails leaves the transaction to the destructor's rollback.
    Exec(db_, QStringLiteral("COMMIT"), "committing");
    open_ = false;
}

}  // namespace vantrel::station
