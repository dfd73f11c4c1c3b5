#include "printers.h"

#include <QPageSize>
#include <QSizeF>

#include <algorithm>
#include <cerrno>
#include <cups/cups.h>

// The system's print server, CUPS, asked directly: the printing layer above it says nothing of
// a job the server refused, and waits for an unanswering server far longer than an operator
// can.

namespace {

using std::chrono::milliseconds;

// The library waits this long for an answer before it starts counting the bound it is given.
constexpr milliseconds libraryFirstWait{1000};
// A bound of nothing would be the library's own minute.
constexpr milliseconds shortestBound{100};

// One connection to the print server, every wait on it bounded.
class CupsConnection
{
public:
    explicit CupsConnection(milliseconds wait)
    {
        m_http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                              int(wait.count()), nullptr);
        if (!m_http) {
            // The system's error number is not kept to this point: no reason is given.
            m_timedOut = errno == ETIMEDOUT;
            return;
        }
        // After a failure the library asks again on a new connection, each request of a
        // lookup on its own: one short question first, whose answer shows the server is
        // there, keeps a silent server within `wait`, the library's own first second included.
        const milliseconds bound = std::max(wait - libraryFirstWait, shortestBound);
        httpSetTimeout(m_http, double(bound.count()) / 1000.0, &CupsConnection::stopWaiting,
                       this);
        ippDelete(cupsDoRequest(m_http, ippNewRequest(IPP_OP_CUPS_GET_DEFAULT), "/"));
        m_answered = !m_timedOut && failure(PrintAnswer::Done) != PrintAnswer::ServerDown;
    }
    ~CupsConnection()
    {
        if (m_http)
            httpClose(m_http);
    }
    CupsConnection(const CupsConnection &) = delete;
    CupsConnection &operator=(const CupsConnection &) = delete;

    http_t *http() const { return m_http; }
    bool timedOut() const { return m_timedOut; }
    // The server took the connection and answered the first question.
    bool answered() const { return m_answered; }

    // What the failed connection or the last failed request means: `otherwise` when the
    // server answered with a refusal of its own.
    PrintAnswer failure(PrintAnswer otherwise) const
    {
        if (m_timedOut)
            return PrintAnswer::NoAnswer;
        if (!m_http)
            return PrintAnswer::ServerDown;
        const ipp_status_t status = cupsLastError();
        if (status == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE
            || (status == IPP_STATUS_ERROR_INTERNAL && httpError(m_http) != 0)) {
            return PrintAnswer::ServerDown;
        }
        if (status == IPP_STATUS_ERROR_NOT_FOUND)
            return PrintAnswer::Gone;
        return otherwise;
    }

    QString reason() const
    {
        return m_http ? QString::fromUtf8(cupsLastErrorString()) : QString();
    }

private:
    // Called when a wait has lasted the whole bound: 0 gives the wait up.
    static int stopWaiting(http_t *, void *self)
    {
        static_cast<CupsConnection *>(self)->m_timedOut = true;
        return 0;
    }

    http_t *m_http = nullptr;
    bool m_timedOut = false;
    bool m_answered = false;
};

// The server's printers, freed with the list.
class Destinations
{
public:
    explicit Destinations(CupsConnection &connection)
    {
        m_count = cupsGetDests2(connection.http(), &m_dests);
        // No printer at all is an answer too, not a failure.
        const ipp_status_t status = cupsLastError();
        m_ok = !connection.timedOut()
            && (m_count > 0 || status <= IPP_STATUS_OK_CONFLICTING
                || status == IPP_STATUS_ERROR_NOT_FOUND);
    }
    ~Destinations() { cupsFreeDests(m_count, m_dests); }
    Destinations(const Destinations &) = delete;
    Destinations &operator=(const Destinations &) = delete;

    bool ok() const { return m_ok; }
    int count() const { return m_count; }
    cups_dest_t *at(int i) const { return m_dests + i; }

    static QString nameOf(const cups_dest_t *dest)
    {
        QString name = QString::fromLocal8Bit(dest->name);
        if (dest->instance)
            name += QLatin1Char('/') + QString::fromLocal8Bit(dest->instance);
        return name;
    }

private:
    cups_dest_t *m_dests = nullptr;
    int m_count = 0;
    bool m_ok = false;
};

// A paper size given in hundredths of a millimetre.
QPageSize pageSize(int width, int length, const char *name)
{
    return QPageSize(QSizeF(width / 100.0, length / 100.0), QPageSize::Millimeter,
                     QString::fromUtf8(name));
}

// The paper the printer defaults to. A job sent without options is printed on the queue's own
// default paper (its "media-default", a PPD's DefaultPageSize), so the label is laid out on
// that: a Letter page printed on an A4 queue loses its left edge. The library's own "media
// default" is Letter for any queue that the station's options give no paper; it stands in
// only where the queue names none, and A4 where it cannot tell either.
QPageLayout paperOf(CupsConnection &connection, cups_dest_t *dest)
{
    std::optional<QPageSize> size;
    if (cups_dinfo_t *info = cupsCopyDestInfo(connection.http(), dest)) {
        if (ipp_attribute_t *media = cupsFindDestDefault(connection.http(), dest, info, "media"))
            size = paperNamed(ippGetString(media, 0, nullptr));
        cups_size_t media{};
        if (!size && cupsGetDestMediaDefault(connection.http(), dest, info, 0, &media)
            && media.width > 0 && media.length > 0) {
            size = pageSize(media.width, media.length, media.media);
        }
        cupsFreeDestInfo(info);
    }
    return QPageLayout(size.value_or(QPageSize(QPageSize::A4)), QPageLayout::Portrait,
                       QMarginsF());
}

// A queue as the print server has it now, and what is known of it, freed with it.
class NamedQueue
{
public:
    NamedQueue(CupsConnection &connection, const char *queue)
        : m_dest(cupsGetNamedDest(connection.http(), queue, nullptr))
    {
        if (m_dest)
            m_info = cupsCopyDestInfo(connection.http(), m_dest);
    }
    ~NamedQueue()
    {
        if (m_info)
            cupsFreeDestInfo(m_info);
        if (m_dest)
            cupsFreeDests(1, m_dest);
    }
    NamedQueue(const NamedQueue &) = delete;
    NamedQueue &operator=(const NamedQueue &) = delete;

    bool found() const { return m_dest && m_info; }
    cups_dest_t *dest() const { return m_dest; }
    cups_dinfo_t *info() const { return m_info; }

private:
    cups_dest_t *m_dest = nullptr;
    cups_dinfo_t *m_info = nullptr;
};

class CupsPrintSystem : public PrintSystem
{
public:
    explicit CupsPrintSystem(milliseconds wait) : m_wait(wait) {}

    PrinterList printers() override
    {
        PrinterList list;
        CupsConnection connection(m_wait);
        if (!connection.answered())
            return failed<PrinterList>(connection, PrintAnswer::ServerDown);
        const Destinations dests(connection);
        if (!dests.ok())
            return failed<PrinterList>(connection, PrintAnswer::ServerDown);
        for (int i = 0; i < dests.count(); ++i) {
            list.names.append(Destinations::nameOf(dests.at(i)));
            if (dests.at(i)->is_default)
                list.defaultName = list.names.last();
        }
        return list;
    }

    PrinterLookup lookUp(const QString &name) override
    {
        CupsConnection connection(m_wait);
        PrinterLookup found;
        found.name = name;
        if (!connection.answered())
            return failed(connection, PrintAnswer::ServerDown, name);
        const Destinations dests(connection);
        if (!dests.ok())
            return failed(connection, PrintAnswer::ServerDown, name);
        cups_dest_t *dest = nullptr;
        for (int i = 0; i < dests.count() && !dest; ++i) {
            const bool wanted = name.isEmpty() ? dests.at(i)->is_default != 0
                                               : Destinations::nameOf(dests.at(i)) == name;
            if (wanted)
                dest = dests.at(i);
        }
        if (!dest) {
            found.answer = name.isEmpty() ? PrintAnswer::NoPrinter : PrintAnswer::Gone;
            return found;
        }
        found.name = Destinations::nameOf(dest);
        found.page = paperOf(connection, dest);
        found.answer = connection.timedOut() ? PrintAnswer::NoAnswer : PrintAnswer::Done;
        return found;
    }

    PrintOutcome submit(const QString &printer, const QString &title,
                        const QByteArray &pdf) override
    {
        CupsConnection connection(m_wait);
        if (!connection.answered())
            return failed<PrintOutcome>(connection, PrintAnswer::ServerDown);
        // A printer's instance shares its queue. The queue is asked for by name first: the
        // library's own job calls tell a queue that is gone with the system's "No such file
        // or directory", not as the server's "not found".
        const QByteArray queue = printer.section(QLatin1Char('/'), 0, 0).toLocal8Bit();
        const NamedQueue named(connection, queue.constData());
        if (!named.found())
            return failed<PrintOutcome>(connection, PrintAnswer::Refused);
        const QByteArray name = title.toUtf8();
        http_t *http = connection.http();
        int job = 0;
        if (cupsCreateDestJob(http, named.dest(), named.info(), &job, name.constData(), 0,
                              nullptr)
            > IPP_STATUS_OK_CONFLICTING) {
            return failed<PrintOutcome>(connection, PrintAnswer::Refused);
        }
        const bool sent =
            cupsStartDestDocument(http, named.dest(), named.info(), job, name.constData(),
                                  CUPS_FORMAT_PDF, 0, nullptr, 1)
                == HTTP_STATUS_CONTINUE
            && cupsWriteRequestData(http, pdf.constData(), size_t(pdf.size()))
                == HTTP_STATUS_CONTINUE;
        if (cupsFinishDestDocument(http, named.dest(), named.info()) > IPP_STATUS_OK_CONFLICTING
            || !sent) {
            return failed<PrintOutcome>(connection, PrintAnswer::Refused);
        }
        return PrintOutcome{};
    }

private:
    template<typename Answer>
    static Answer failed(const CupsConnection &connection, PrintAnswer otherwise)
    {
        Answer answer;
        answer.answer = connection.failure(otherwise);
        answer.reason = connection.reason();
        return answer;
    }
    static PrinterLookup failed(const CupsConnection &connection, PrintAnswer otherwise,
                                const QString &name)
    {
        PrinterLookup found = failed<PrinterLookup>(connection, otherwise);
        found.name = name;
        return found;
    }

    milliseconds m_wait;
};

} // namespace

std::optional<QPageSize> paperNamed(const char *media)
{
    if (!media || !*media)
        return std::nullopt;
    const pwg_media_t *size = pwgMediaForPWG(media);
    if (!size)
        size = pwgMediaForPPD(media);
    if (!size)
        size = pwgMediaForLegacy(media);
    if (!size || size->width <= 0 || size->length <= 0)
        return std::nullopt;
    return pageSize(size->width, size->length, size->pwg);
}

std::unique_ptr<PrintSystem> cupsPrintSystem(milliseconds wait)
{
    return std::make_unique<CupsPrintSystem>(wait);
}
