// vantrel-cli: the headless client of the instrument, for scripts and
// production lines.
#include <cstdio>

#include <QCoreApplication>

#include "commands.h"

int main(int argc, char* argv[]) {
    // Line by line also into a pipe or a file: a production line's log
    // shows a long upgrade as it goes, and keeps what came before a signal.
    std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
    QCoreApplication app(argc, argv);
    return vantrel::cli::Main(QCoreApplication::arguments().mid(1));
}
