#include "settingsfiles.h"

#include <QDir>
#include <QFile>
#include <QObject>
#include <QRegularExpression>
#include <QSaveFile>

namespace {

// Windows-1252 differs from Latin-1 only in 0x80-0x9F.
const char16_t cp1252High[32] = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD,
    0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178,
};

} // namespace

QString decodeCodePage(const QByteArray &bytes)
{
    QString text;
    text.reserve(bytes.size());
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x80 && b < 0xA0)
            text.append(QChar(cp1252High[b - 0x80]));
        else
            text.append(QChar(b));
    }
    return text;
}

QByteArray encodeCodePage(const QString &text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (const QChar ch : text) {
        const char16_t u = ch.unicode();
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            bytes.append(static_cast<char>(u));
            continue;
        }
        char out = '?';
        for (int i = 0; i < 32; ++i) {
            if (cp1252High[i] == u && u != 0xFFFD) {
                out = static_cast<char>(0x80 + i);
                break;
            }
        }
        bytes.append(out);
    }
    return bytes;
}

QStringList splitItems(const QString &content)
{
    QStringList items;
    QString item;
    bool quoted = false;      // inside a quoted item
    bool wasQuoted = false;   // the current item was written in quotes
    bool pending = false;     // an item has begun on this line
    const int n = content.size();
    // Blank lines before the first line that holds anything carry no item: the file's first
    // item is the one a reader sees first.
    int start = 0;
    for (int i = 0; i < n; ++i) {
        const QChar c = content.at(i);
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n'))
            start = i + 1;
        else if (c != QLatin1Char(' ') && c != QLatin1Char('\t'))
            break;
    }
    for (int i = start; i < n; ++i) {
        const QChar c = content.at(i);
        if (quoted) {
            if (c == QLatin1Char('"')) {
                if (i + 1 < n && content.at(i + 1) == QLatin1Char('"')) {
                    item.append(c);
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                item.append(c);
            }
            continue;
        }
        if (c == QLatin1Char('"') && item.trimmed().isEmpty() && !wasQuoted) {
            item.clear();
            quoted = true;
            wasQuoted = true;
            pending = true;
        } else if (c == QLatin1Char(',')) {
            items.append(wasQuoted ? item : item.trimmed());
            item.clear();
            wasQuoted = false;
            pending = true;   // a comma always opens a further item
        } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            if (c == QLatin1Char('\r') && i + 1 < n && content.at(i + 1) == QLatin1Char('\n'))
                ++i;
            items.append(wasQuoted ? item : item.trimmed());
            item.clear();
            wasQuoted = false;
            pending = false;
        } else if (!wasQuoted) {
            item.append(c);
            pending = true;
        }
    }
    if (pending || quoted || !item.isEmpty())
        items.append(wasQuoted ? item : item.trimmed());
    return items;
}

std::optional<QStringList> readItems(const QString &path)
{
    QFile file(hostPath(path));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Settings files are a line or two; a runaway file is cut rather than read whole.
    QByteArray bytes = file.read(1 << 20);
    // A file saved as UTF-8 by a Windows editor begins with a byte-order mark, which is no
    // part of its first item and says how the rest is written.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return splitItems(QString::fromUtf8(bytes.sliced(3)));
    return splitItems(decodeCodePage(bytes));
}

std::optional<QString> readItem(const QString &path, int n)
{
    const std::optional<QStringList> items = readItems(path);
    if (!items || n < 1 || n > items->size())
        return std::nullopt;
    return items->at(n - 1);
}

QString saveWholeFile(const QString &file, const QByteArray &content)
{
    QSaveFile out(file);
    out.setDirectWriteFallback(false);
    // Unbuffered: a buffered write only fails when the buffer is emptied at commit, where the
    // failure is not seen and the short file would be renamed over the earlier one.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return out.errorString();
    if (out.write(content) != content.size() || out.error() != QFileDevice::NoError) {
        const QString reason = out.errorString();
        out.cancelWriting();
        return reason;
    }
    if (!out.commit())
        return out.errorString();
    return QString();
}

bool writeItems(const QString &path, const QList<QStringList> &lines)
{
    return saveItems(path, lines).isEmpty();
}

QString saveItems(const QString &path, const QList<QStringList> &lines)
{
    // Always in quotes: a comma, a quote or blanks around the text are read back as written.
    QByteArray content;
    for (const QStringList &line : lines) {
        QStringList quoted;
        for (QString item : line) {
            item.replace(QLatin1String("\""), QLatin1String("\"\""));
            quoted.append(QLatin1Char('"') + item + QLatin1Char('"'));
        }
        content += encodeCodePage(quoted.join(QLatin1Char(','))) + "\r\n";
    }
    return saveWholeFile(hostPath(path), content);
}

bool writeSingleItem(const QString &path, const QString &item)
{
    return writeItems(path, {QStringList{item}});
}

QString joinWindowsPath(const QString &folder, const QString &name)
{
    return folder + QLatin1Char('\\') + name;
}

QString hostPath(const QString &path)
{
    static const QRegularExpression drive(QStringLiteral("^([A-Za-z]):[\\\\/]?(.*)$"));
    QString root = qEnvironmentVariable("FLOORTRACKER_DRIVE_ROOT");
    if (root.isEmpty())
        root = QStringLiteral("/mnt");
    QString p = path;
    const QRegularExpressionMatch m = drive.match(p);
    if (m.hasMatch()) {
        p = root + QLatin1Char('/') + m.captured(1).toLower() + QLatin1Char('/') + m.captured(2);
    } else if (p.startsWith(QLatin1String("\\\\"))) {
        p = root + QLatin1Char('/') + p.mid(2);
    }
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return QDir::cleanPath(p);
}

QString shownPath(const QString &path)
{
    const QString host = hostPath(path);
    const QString asWritten = QDir::cleanPath(QString(path).replace(QLatin1Char('\\'),
                                                                    QLatin1Char('/')));
    if (asWritten == host)
        return QStringLiteral("\"%1\"").arg(host);
    return QStringLiteral("\"%1\" (%2)").arg(host, path);
}

QString stationUserName()
{
    QString name = qEnvironmentVariable("USERNAME");
    if (name.isEmpty())
        name = qEnvironmentVariable("USER");
    return name;
}

bool isSafeUserName(const QString &name)
{
    return !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'))
        && !name.contains(QLatin1String("..")) && !name.contains(QLatin1Char(':'));
}

QString settingsFileProblem(const QString &path, const QString &reason)
{
    return QObject::tr("the settings file %1 %2.").arg(shownPath(path), reason);
}

QString unreadableFileProblem(const QString &path)
{
    return settingsFileProblem(path, QObject::tr("is empty or cannot be read"));
}

QString stationCannotStart(const QString &problem)
{
    return QObject::tr("The station cannot start: %1").arg(problem);
}

QString settingsFileFault(const QString &path, const QString &reason)
{
    return stationCannotStart(settingsFileProblem(path, reason));
}

QString unreadableSettingsFile(const QString &path)
{
    return stationCannotStart(unreadableFileProblem(path));
}
