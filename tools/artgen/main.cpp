// artgen: writes every picture of the program into an assets folder, and optionally a contact
// sheet of them all. Usage: artgen ASSETS_FOLDER [--sheet SHEET.png]
#include "ArtGen.h"

#include <QString>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2 && !(argc == 4 && QString::fromLocal8Bit(argv[2]) == QLatin1String("--sheet"))) {
        std::fprintf(stderr, "usage: artgen ASSETS_FOLDER [--sheet SHEET.png]\n");
        return 2;
    }
    const QString error = zuvalo::artgen::writeAll(QString::fromLocal8Bit(argv[1]));
    if (!error.isEmpty()) {
        std::fprintf(stderr, "artgen: %s\n", qPrintable(error));
        return 1;
    }
    if (argc == 4) {
        const QString sheet = QString::fromLocal8Bit(argv[3]);
        if (!zuvalo::artgen::contactSheet().save(sheet, "PNG")) {
            std::fprintf(stderr, "artgen: Cannot write picture \"%s\"\n", qPrintable(sheet));
            return 1;
        }
    }
    return 0;
}
