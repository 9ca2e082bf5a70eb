// vantrel-cli: the headless client of the instrument, for scripts and
// production lines.
#include <QCoreApplication>

#include "commands.h"

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    return vantrel::cli::Main(QCoreApplication::arguments().mid(1));
}
