// The settings item reader: any bytes a settings file may hold, decoded from the Windows code
// page and split into items.
#include "platform/settingsfiles.h"

#include <QByteArray>
#include <cstdint>
#include <cstdlib>

namespace {

// Bytes the Windows code page leaves unassigned; they read as U+FFFD and write back as "?".
bool unassigned(unsigned char b)
{
    return b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D;
}

void require(bool ok)
{
    if (!ok)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString text = decodeCodePage(bytes);
    require(text.size() == bytes.size());

    // Every assigned byte reads and writes back as itself.
    const QByteArray back = encodeCodePage(text);
    require(back.size() == bytes.size());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes.at(i));
        require(unassigned(b) ? back.at(i) == '?' : back.at(i) == bytes.at(i));
    }

    const QStringList items = splitItems(text);
    qsizetype separators = 0;
    qsizetype itemText = 0;
    for (const QChar c : text)
        separators += (c == u',' || c == u'\r' || c == u'\n') ? 1 : 0;
    for (const QString &item : items)
        itemText += item.size();
    // An item ends at a separator, the last one at the end of the text; quotes only take away.
    require(items.size() <= separators + 1);
    require(itemText <= text.size());
    return 0;
}
