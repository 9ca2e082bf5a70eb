// The few ways the store talks SQL: a prepared statement run with bound
// values, and a transaction that rolls back unless committed. Every failure
// is a StoreError naming what was being done.
#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

namespace vantrel::station {

// Prepares `sql` (with ? placeholders), binds `values` in order and runs it;
// a statement without placeholders runs unprepared.
QSqlQuery RunSql(const QSqlDatabase& db, const QString& sql, const QVariantList& values,
                 const char* what);

// A null that still carries its type, which PostgreSQL needs for a bound
// parameter.
template <typename T>
QVariant NullOf() {
    return QVariant(QMetaType::fromType<T>());
}

class SqlTransaction {
  public:
    enum class Mode { Write, Read };
    // SQLite takes the write lock at the start (BEGIN IMMEDIATE): a
    // transaction that read first and wrote later could otherwise find the
    // file changed and fail at once instead of waiting its turn. PostgreSQL
    // reads one snapshot for a Read transaction.
    SqlTransaction(const QSqlDatabase& db, Mode mode);
    ~SqlTransaction();
    SqlTransaction(const SqlTransaction&) = delete;
    SqlTransaction& operator=(const SqlTransaction&) = delete;
    void Commit();

  private:
    QSqlDatabase db_;
    bool open_ = false;
};

bool IsPostgres(const QSqlDatabase& db);

}  // namespace vantrel::station
