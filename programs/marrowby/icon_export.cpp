// Writes each image of an .ico file as a PNG into a hicolor icon theme
// tree: OUT/NxN/apps/NAME.png. Runs at build time, for installing.
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QImageReader>
#include <cstdio>

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s ICO OUT_DIR NAME\n", argv[0]);
    return 2;
  }
  QImageReader reader(QString::fromLocal8Bit(argv[1]), "ico");
  const QDir out(QString::fromLocal8Bit(argv[2]));
  const QString name = QString::fromLocal8Bit(argv[3]);
  int written = 0;
  do {
    const QImage image = reader.read();
    if (image.isNull() || image.width() != image.height()) continue;
    const QString folder = QStringLiteral("%1x%1/apps").arg(image.width());
    if (!out.mkpath(folder) || !image.save(out.filePath(folder + u'/' + name + ".png"), "PNG")) {
      std::fprintf(stderr, "%s: cannot write the %d px icon\n", argv[0], image.width());
      return 1;
    }
    ++written;
  } while (reader.jumpToNextImage());
  if (written == 0) {
    std::fprintf(stderr, "%s: no icon images in %s\n", argv[0], argv[1]);
    return 1;
  }
  return 0;
}
