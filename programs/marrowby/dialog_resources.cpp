/*
 * Turns a module's resources into Qt objects for the dialog: the banner bitmap, the icon group and
 * the about-menu string. Each loader starts from ResourceBytes, which wraps the bytes in place,
 * and decodes or copies them into a Qt object before returning. A missing or undecodable resource
 * gives a null or empty result.
 */
#include "programs/marrowby/dialog_resources.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <QtEndian>

namespace marrowby::dialog {
namespace {

// Standard resource types.
constexpr int kTypeBitmap = 2;
constexpr int kTypeString = 6;
constexpr int kTypeGroupIcon = 14;

// The resource's bytes, viewed in place (no copy): they live in the
// module's mapping as long as the module is loaded.
QByteArray ResourceBytes(platform::HMODULE module, int id, int type) {
  const platform::HRSRC found = platform::FindResourceW(
      module, platform::MAKEINTRESOURCEW(id), platform::MAKEINTRESOURCEW(type));
  // An absent resource yields an empty array, which each loader treats as missing.
  if (found == nullptr) return {};
  const auto* bytes = static_cast<const char*>(
      platform::LockResource(platform::LoadResource(module, found)));
  const platform::DWORD size = platform::SizeofResource(module, found);
  if (bytes == nullptr || size == 0) return {};
  return QByteArray::fromRawData(bytes, static_cast<qsizetype>(size));
}

}  // namespace

QPixmap LoadBannerBitmap(platform::HMODULE module) {
  // A bitmap resource is a .bmp file without its 14-byte file header.
  const QByteArray dib = ResourceBytes(module, kBannerBitmapId, kTypeBitmap);
  // Shorter than a 40-byte info header: the fields read below would fall past the end.
  if (dib.size() < 40) return {};
  const quint32 headerSize = qFromLittleEndian<quint32>(dib.constData());
  const quint16 bitCount = qFromLittleEndian<quint16>(dib.constData() + 14);
  const quint32 colourCount = qFromLittleEndian<quint32>(dib.constData() + 32);
  // With no colour count, an image of 8 bits or fewer carries 2^bitCount palette entries. For
  // example, an 8-bit bitmap with a 40-byte header has its pixels at 14 + 40 + 4 * 256 = 1078.
  const quint32 paletteEntries = colourCount != 0 ? colourCount : (bitCount <= 8 ? 1u << bitCount : 0u);
  const quint64 pixelOffset = 14ull + headerSize + 4ull * paletteEntries;
  QByteArray file(14, '\0');
  file[0] = 'B';
  file[1] = 'M';
  // Only the size and the pixel offset are filled in; the reserved fields stay zero.
  qToLittleEndian<quint32>(static_cast<quint32>(14 + dib.size()), file.data() + 2);
  qToLittleEndian<quint32>(static_cast<quint32>(pixelOffset), file.data() + 10);
  file.append(dib);
  QImage image;
  if (!image.loadFromData(file, "BMP")) return {};
  return QPixmap::fromImage(image);
}

QIcon LoadAppIcon(platform::HMODULE module) {
  QByteArray ico = ResourceBytes(module, kAppIconId, kTypeGroupIcon);
  if (ico.isEmpty()) return {};
  QBuffer buffer(&ico);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, "ico");
  QIcon icon;
  do {
    const QImage image = reader.read();
    if (!image.isNull()) icon.addPixmap(QPixmap::fromImage(image));
  } while (reader.jumpToNextImage());
  return icon;
}

QString LoadResourceString(platform::HMODULE module, int id) {
  // Stored as its UTF-16LE units alone (docs/assets.md).
  const QByteArray units = ResourceBytes(module, id, kTypeString);
  QString text(units.size() / 2, Qt::Uninitialized);
  for (qsizetype i = 0; i < text.size(); ++i) {
    text[i] = QChar(qFromLittleEndian<quint16>(units.constData() + 2 * i));
  }
  return text;
}

}  // namespace marrowby::dialog
