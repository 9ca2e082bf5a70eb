// The store's tables and how a database gets them. Each migration brings a
// database from one version to the next; a database records the version it
// has reached in `schema_version`.
#pragma once

#include <QSqlDatabase>

namespace vantrel::station {

// The version this program writes: the number of migrations it knows.
int KnownSchemaVersion();

// The version `db` has reached; 0 for a database without the store's tables.
int DatabaseSchemaVersion(const QSqlDatabase& db);

// Applies, in one transaction, the migrations `db` lacks up to `target`
// (KnownSchemaVersion() by default), so two stations opening a new database
// at once cannot both create its tables. Throws StoreError for a database
// newer than this program knows, and when a migration fails (nothing of it
// stays then).
void Migrate(const QSqlDatabase& db, int target = KnownSchemaVersion());

}  // namespace vantrel::station
