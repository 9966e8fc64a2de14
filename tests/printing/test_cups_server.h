/*
 * Starts a private cupsd in its constructor, points CUPS_SERVER at it and undoes both in the
 * destructor. Queues are made with the ordinary CUPS command line tools, and a small shell backend
 * stands in for the printer: it turns each job into a file that tests wait for and read. A failed
 * start does not throw; it leaves a reason behind, so running() has to be checked before any queue
 * is used. The environment variable belongs to the whole process, so two of these must not overlap
 * carelessly: each puts back the value it found.
 */
#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <memory>
#include <vector>

// A CUPS scheduler of the test's own: configuration, spool and socket below a temporary folder,
// and queues whose device writes every job's document to a file. Nothing of the machine's own
// print system is touched; the process environment's CUPS_SERVER points at this scheduler while
// it runs.
namespace marvo::test {

class TestCupsServer {
public:
    TestCupsServer() {
        _cupsd = QStandardPaths::findExecutable(QStringLiteral("cupsd"), {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin")});
        if (_cupsd.isEmpty()) {
            _problem = QStringLiteral("cupsd is not installed (scripts/install-deps.sh installs cups)");
            return;
        }
        // The socket lies in this folder, and Unix socket paths are limited to about a hundred
        // characters, which a short root under /tmp stays within.
        _dir = std::make_unique<QTemporaryDir>(QStringLiteral("/tmp/marvo-cups-XXXXXX"));
        const QString root = _dir->path();
        for (const char* sub : {"spool", "cache", "state", "tmp", "logs", "out", "bin", "bin/backend"})
            QDir(root).mkpath(QString::fromLatin1(sub));
        // cupsd refuses group- or world-writable configuration; the backend runs the jobs.
        QFile::setPermissions(root, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                        QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
        // ServerBin below points at this private bin folder, where cupsd looks for all its
        // helpers. Filters and daemons are linked from the system, while the backend folder holds
        // only the one written here.
        QFile::link(QStringLiteral("/usr/lib/cups/filter"), root + QStringLiteral("/bin/filter"));
        QFile::link(QStringLiteral("/usr/lib/cups/daemon"), root + QStringLiteral("/bin/daemon"));
        // CUPS calls a backend without arguments to list its devices. For a job, the sixth
        // argument is the document's file if there is one, and otherwise the document comes on
        // standard input. The target is the device URI without its scheme:
        // capture:/tmp/x/out/receipt.pdf writes /tmp/x/out/receipt.pdf. Writing to a .part file
        // first means a reader never meets half a document.
        write(QStringLiteral("bin/backend/capture"),
              "#!/bin/sh\n"
              "# Device capture:/path: writes each job's document to that file.\n"
              "if [ $# -eq 0 ]; then echo 'direct capture \"Unknown\" \"File capture\"'; exit 0; fi\n"
              "out=\"${DEVICE_URI#capture:}\"\n"
              "if [ $# -ge 6 ]; then cat \"$6\" > \"$out.part\"; else cat > \"$out.part\"; fi\n"
              "mv \"$out.part\" \"$out\"\n");
        // Permissions matter to CUPS here: a cupsd running as root runs a backend closed to group
        // and others as root, and any other backend as an unprivileged user, who could not write
        // into this folder.
        QFile::setPermissions(root + QStringLiteral("/bin/backend/capture"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        _socket = root + QStringLiteral("/cups.sock");
        write(QStringLiteral("cupsd.conf"),
              QStringLiteral("Listen %1\nLogLevel info\nWebInterface No\nBrowsing No\nDefaultPolicy open\n"
                             "<Policy open>\n  <Limit All>\n    Order allow,deny\n    Allow all\n  </Limit>\n</Policy>\n"
                             "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n")
                  .arg(_socket)
                  .toUtf8());
        write(QStringLiteral("cups-files.conf"),
              QStringLiteral("ServerRoot %1\nServerBin %1/bin\nRequestRoot %1/spool\nCacheDir %1/cache\n"
                             "StateDir %1/state\nTempDir %1/tmp\nErrorLog %1/logs/error_log\n"
                             "AccessLog %1/logs/access_log\nPageLog %1/logs/page_log\nFatalErrors none\n")
                  .arg(root)
                  .toUtf8());
        // Error output is merged in, so the message for a cupsd that does not answer includes what
        // it printed there.
        _process.setProcessChannelMode(QProcess::MergedChannels);
        // With -f cupsd stays in the foreground and remains the child of this process, so the
        // destructor can stop it.
        _process.start(_cupsd, {QStringLiteral("-f"), QStringLiteral("-c"), root + QStringLiteral("/cupsd.conf"),
                                QStringLiteral("-s"), root + QStringLiteral("/cups-files.conf")});
        if (!_process.waitForStarted(5000)) {
            _problem = QStringLiteral("cupsd did not start");
            return;
        }
        QDeadlineTimer deadline(15000);
        while (!deadline.hasExpired()) {
            // A socket file alone does not prove that requests are answered, so lpstat has to
            // confirm it; it is not run before the socket exists.
            if (QFileInfo::exists(_socket) &&
                tool(QStringLiteral("lpstat"), {QStringLiteral("-r")}).contains(QLatin1String("is running")))
                break;
            QThread::msleep(100);
        }
        if (deadline.hasExpired()) {
            _problem = QStringLiteral("cupsd did not answer: ") + QString::fromUtf8(_process.readAll());
            return;
        }
        // Reached only after a successful start. The destructor restores the variable only when
        // _running is set, so a failed start leaves the environment alone from beginning to end.
        _previousServer = qgetenv("CUPS_SERVER");
        qputenv("CUPS_SERVER", _socket.toUtf8());
        _running = true;
    }

    ~TestCupsServer() {
        if (_running) {
            // An empty earlier value is taken as not set, and the variable is removed instead of
            // being set to an empty string.
            if (_previousServer.isEmpty()) qunsetenv("CUPS_SERVER");
            else qputenv("CUPS_SERVER", _previousServer);
        }
        if (_process.state() != QProcess::NotRunning) {
            // cupsd is asked to stop first and killed if it has not ended after 5 seconds. Waiting
            // for it here means it is normally gone before the temporary folder is deleted with
            // the members.
            _process.terminate();
            if (!_process.waitForFinished(5000)) _process.kill();
            _process.waitForFinished(2000);
        }
    }

    [[nodiscard]] bool running() const { return _running; }
    // Why it does not run; "not installed" is the only reason a test may skip for.
    [[nodiscard]] const QString& problem() const { return _problem; }
    // Stays true when cupsd was found but did not start, which tells a machine without CUPS from a
    // real failure.
    [[nodiscard]] bool installed() const { return !_cupsd.isEmpty(); }

    // A queue taking PDF jobs as they are; its device writes to outputOf(name).
    void addQueue(const QString& name, const QString& info, bool isDefault = false) {
        // After -p, the -E option enables the queue and makes it accept jobs; placed before -p it
        // would ask for encryption instead. Without it the jobs would wait.
        tool(QStringLiteral("lpadmin"), {QStringLiteral("-p"), name, QStringLiteral("-D"), info, QStringLiteral("-v"),
                                         QStringLiteral("capture:") + outputOf(name), QStringLiteral("-E")});
        if (isDefault) tool(QStringLiteral("lpadmin"), {QStringLiteral("-d"), name});
    }
    // A queue with a driver (the PPD text `ppd`): its jobs go through the driver's filters, as a
    // printer's do, and its device writes what comes out to outputOf(name).
    void addDriverQueue(const QString& name, const QString& info, const QByteArray& ppd) {
        // lpadmin is a separate process and reads the driver from disk, so the text is written to
        // a file first.
        const QString file = _dir->path() + QStringLiteral("/") + name + QStringLiteral(".ppd");
        write(name + QStringLiteral(".ppd"), ppd);
        tool(QStringLiteral("lpadmin"), {QStringLiteral("-p"), name, QStringLiteral("-D"), info, QStringLiteral("-v"),
                                         QStringLiteral("capture:") + outputOf(name), QStringLiteral("-P"), file,
                                         QStringLiteral("-E")});
    }
    // A stopped queue still exists and can be found, unlike a removed one.
    void stopQueue(const QString& name) { tool(QStringLiteral("cupsdisable"), {name}); }
    void removeQueue(const QString& name) { tool(QStringLiteral("lpadmin"), {QStringLiteral("-x"), name}); }
    // The path depends on the name alone, so it remains valid after the queue is removed or
    // replaced by another of that name.
    [[nodiscard]] QString outputOf(const QString& name) const { return _dir->path() + QStringLiteral("/out/") + name + ".pdf"; }

    // The document the queue's device wrote, waiting up to `ms` for the job to finish.
    [[nodiscard]] QByteArray waitForOutput(const QString& name, int ms = 20000) const {
        // Returns at once if a file from an earlier job is still there, so a caller expecting a
        // new print removes it first. An empty result means that the time ran out.
        QDeadlineTimer deadline(ms);
        while (!deadline.hasExpired()) {
            QFile file(outputOf(name));
            // The device renames the finished file into place.
            if (file.exists() && file.open(QIODevice::ReadOnly)) return file.readAll();
            // The print may still be on its way through the event loop.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            QThread::msleep(20);
        }
        return {};
    }

    QString tool(const QString& program, QStringList arguments) const {
        // The socket is prepended first and -h second, so they end up as "-h socket" in front:
        // lpstat with -r runs as "lpstat -h socket -r". This reaches the private scheduler even
        // before CUPS_SERVER is set.
        arguments.prepend(_socket);
        arguments.prepend(QStringLiteral("-h"));
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(program, arguments);
        process.waitForFinished(20000);
        // Only the text comes back. A tool that fails or cannot be started is not reported apart
        // from that.
        return QString::fromUtf8(process.readAll());
    }

    // The driver of a printer that writes PDF, offering the page sizes `sizes` (name, width and
    // length in millimetres; the first is its default) and, with `custom`, any size up to the
    // widest and longest of them.
    struct PageSize {
        QString name;
        double widthMm;
        double lengthMm;
    };
    static QByteArray pdfPrinterDriver(const QString& model, const std::vector<PageSize>& sizes, bool custom = false) {
        // PPD sizes are in points, 72 to the inch of 25.4 mm: 30 mm becomes 85.04 and 20 mm
        // becomes 56.69.
        const auto points = [](double mm) { return QString::number(mm * 72.0 / 25.4, 'f', 2); };
        // The "-" in the cupsFilter line names no filter program, so the PDF reaches the device
        // without being turned into another format.
        QString ppd = QStringLiteral(
                          "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*FileVersion: \"1.0\"\n*LanguageVersion: English\n"
                          "*LanguageEncoding: ISOLatin1\n*PCFileName: \"TEST.PPD\"\n*Manufacturer: \"Test\"\n"
                          "*Product: \"(%1)\"\n*ModelName: \"%1\"\n*ShortNickName: \"%1\"\n*NickName: \"%1\"\n"
                          "*PSVersion: \"(3010.107) 0\"\n*LanguageLevel: \"3\"\n*ColorDevice: False\n"
                          "*DefaultColorSpace: Gray\n*FileSystem: False\n*Throughput: \"1\"\n*LandscapeOrientation: Plus90\n"
                          "*TTRasterizer: Type42\n*cupsVersion: 1.0\n*cupsManualCopies: True\n"
                          "*cupsFilter: \"application/vnd.cups-pdf 0 -\"\n")
                          .arg(model);
        // A PPD offers the same sizes under both keywords, so the list is written twice. The first
        // size is the default, and therefore the list must not be empty.
        for (const char* option : {"PageSize", "PageRegion"}) {
            ppd += QStringLiteral("*OpenUI *%1: PickOne\n*OrderDependency: 10 AnySetup *%1\n*Default%1: %2\n")
                       .arg(QString::fromLatin1(option), sizes.front().name);
            for (const PageSize& size : sizes)
                ppd += QStringLiteral("*%1 %2/%2: \"<</PageSize[%3 %4]/ImagingBBox null>>setpagedevice\"\n")
                           .arg(QString::fromLatin1(option), size.name, points(size.widthMm), points(size.lengthMm));
            ppd += QStringLiteral("*CloseUI: *%1\n").arg(QString::fromLatin1(option));
        }
        ppd += QStringLiteral("*DefaultImageableArea: %1\n*DefaultPaperDimension: %1\n").arg(sizes.front().name);
        double widest = 0;
        double longest = 0;
        for (const PageSize& size : sizes) {
            ppd += QStringLiteral("*ImageableArea %1/%1: \"0 0 %2 %3\"\n*PaperDimension %1/%1: \"%2 %3\"\n")
                       .arg(size.name, points(size.widthMm), points(size.lengthMm));
            // Width and length are tracked apart and may come from different sizes: 80x200 and
            // 100x50 give a limit of 100x200.
            widest = std::max(widest, size.widthMm);
            longest = std::max(longest, size.lengthMm);
        }
        // The numbers 1 to 5 are the order in which the values reach the PostScript stack. The
        // three pops drop the orientation and both offsets, leaving width and height, which the
        // roll then lifts into the PageSize array. The smallest custom side is 36 points, or 12.7
        // mm.
        if (custom)
            ppd += QStringLiteral("*HWMargins: 0 0 0 0\n*MaxMediaWidth: \"%1\"\n*MaxMediaHeight: \"%2\"\n"
                                  "*CustomPageSize True: \"pop pop pop <</PageSize[5 -2 roll]/ImagingBBox null>>setpagedevice\"\n"
                                  "*ParamCustomPageSize Width: 1 points 36 %1\n*ParamCustomPageSize Height: 2 points 36 %2\n"
                                  "*ParamCustomPageSize WidthOffset: 3 points 0 0\n*ParamCustomPageSize HeightOffset: 4 points 0 0\n"
                                  "*ParamCustomPageSize Orientation: 5 int 0 0\n")
                       .arg(points(widest), points(longest));
        // Matches the ISOLatin1 encoding that the header declares, so a model name has to fit in
        // Latin-1.
        return ppd.toLatin1();
    }

private:
    void write(const QString& relative, const QByteArray& content) {
        QFile file(_dir->path() + QLatin1Char('/') + relative);
        file.open(QIODevice::WriteOnly);
        file.write(content);
    }

    QString _cupsd;
    QString _problem;
    QString _socket;
    QByteArray _previousServer;
    bool _running = false;
    // Null when cupsd was not found, so the queue methods and outputOf, which read its path, need
    // a server that got past that check. It is declared before the process, so the folder is
    // deleted after the process object is gone.
    std::unique_ptr<QTemporaryDir> _dir;
    QProcess _process;
};

}  // namespace marvo::test
