// A station that only writes: RUNS runs of fixed content to the database
// URL, as STATION, each run's steps and values derived from its number, so
// that a test running several of these at once can tell whether any record
// was lost or mixed with another station's. Used by the store's tests.
#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "station/sql_store.h"
#include "station/store_url.h"
#include "station_fixture.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: station_writer URL STATION RUNS\n");
        return 2;
    }
    std::string error;
    const auto url = vantrel::station::ParseStoreUrl(argv[1], {}, &error);
    if (!url) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }
    try {
        vantrel::station::SqlStore store(*url);
        const int runs = std::atoi(argv[3]);
        for (int i = 0; i < runs; ++i) {
            WriteNumberedRun(store, argv[2], i);
        }
    } catch (const vantrel::station::StoreError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
