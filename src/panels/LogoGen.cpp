// Writes the program's logo picture: kolvex-logo-gen <output.bmp>
#include <QGuiApplication>
#include <QImage>
#include <cstdio>

#include "Panels.h"

int main(int argc, char** argv) {
    // Only one argument, the output path, is accepted; anything else exits with code 2.
    if (argc != 2) {
        std::fprintf(stderr, "usage: kolvex-logo-gen <output.bmp>\n");
        return 2;
    }
    QGuiApplication app(argc, argv);
    // Exit code 1 means the BMP could not be saved.
    return DrawLogoPicture().save(QString::fromLocal8Bit(argv[1]), "BMP") ? 0 : 1;
}
