// artgen: writes every picture of the program and its icons into an assets folder, and
// optionally a contact sheet of the pictures. Usage: artgen ASSETS_FOLDER [--sheet SHEET.png]
#include "ArtGen.h"
#include "Icon.h"

#include <QString>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2 && !(argc == 4 && QString::fromLocal8Bit(argv[2]) == QLatin1String("--sheet"))) {
        std::fprintf(stderr, "usage: artgen ASSETS_FOLDER [--sheet SHEET.png]\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QString error = zuvalo::artgen::WriteAll(folder);
    if (error.isEmpty()) {
        error = zuvalo::artgen::WriteIcons(folder);
    }
    if (!error.isEmpty()) {
        std::fprintf(stderr, "artgen: %s\n", qPrintable(error));
        return 1;
    }
    if (argc == 4) {
        const QString sheet = QString::fromLocal8Bit(argv[3]);
        if (!zuvalo::artgen::ContactSheet().save(sheet, "PNG")) {
            std::fprintf(stderr, "artgen: Cannot write picture \"%s\"\n", qPrintable(sheet));
            return 1;
        }
    }
    return 0;
}
