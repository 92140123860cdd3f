// The sandbox program: a local web service and classroom server for the
// demo and for manual testing of `lobby` and `classroom`.
#include "programinfo.h"
#include "hostileweb.h"
#include "recordedvoice.h"
#include "sandbox.h"
#include "sandboxcontrol.h"

#include <QCommandLineParser>
#include <QFile>
#include <QGuiApplication>
#include <QSocketNotifier>
#include <QTextStream>
#include <QTimer>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// This socket pair carries a signal to the event loop. onSignal writes to end 1 and a
// QSocketNotifier on end 0 quits the application, because a handler may only call
// async-signal-safe functions such as write. If socketpair fails, both ends stay -1 and no handler
// is installed.
int g_signalPipe[2] = {-1, -1};

// Only the readability of the other end matters, not the byte's value. It is installed for SIGTERM
// and SIGINT.
void onSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(g_signalPipe[1], &byte, 1);
}

// Builds "key=value" pairs joined by '&' in the map's key order, for the log line. Nothing is
// percent-encoded, so an '&' inside a value appears as is. An empty map gives an empty string.
QString paramsText(const QMap<QString, QString> &params)
{
    QStringList pairs;
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        pairs << it.key() + QLatin1Char('=') + it.value();
    return pairs.join(QLatin1Char('&'));
}

} // namespace

// The order is: parse and check the options, where bad input exits with 2; build the options and
// faults; connect the loggers; start the sandbox, where failure exits with 1; then apply the
// settings that need running services, write files, start bots, set up signals, timers and
// control, print the ready line, run, and stop.
int main(int argc, char *argv[])
{
    // The sandbox draws its demo pictures with fonts but shows no window.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // QGuiApplication rather than QCoreApplication, because drawing with fonts needs a GUI
    // platform. That is why the offscreen platform above must be set before this line.
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("sandbox"));
    QCoreApplication::setApplicationVersion(ProgramInfo::version());
    // The recorded lessons' voice is encoded while the rest starts.
    RecordedVoice::prepare();

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Local web service and classroom server on 127.0.0.1."));
    parser.addHelpOption();
    parser.addVersionOption();
    // The three port options default to "0", which the port lambda below accepts and which lets
    // the system pick a free port.
    const QCommandLineOption httpPort(QStringLiteral("http-port"), QStringLiteral("HTTP port (0 = any free port)."), QStringLiteral("port"), QStringLiteral("0"));
    const QCommandLineOption tcpPort(QStringLiteral("tcp-port"), QStringLiteral("Classroom TCP port (0 = any)."), QStringLiteral("port"), QStringLiteral("0"));
    const QCommandLineOption udpPort(QStringLiteral("udp-port"), QStringLiteral("Classroom UDP port (0 = any)."), QStringLiteral("port"), QStringLiteral("0"));
    const QCommandLineOption extra(QStringLiteral("extra-address"), QStringLiteral("Another classroom listener address, e.g. 127.0.0.2, or with its own ports 127.0.0.2:5122:5120 (repeatable)."), QStringLiteral("address"));
    const QCommandLineOption syncBatch(QStringLiteral("sync-batch"), QStringLiteral("History entries per synchronize answer."), QStringLiteral("n"), QStringLiteral("20"));
    const QCommandLineOption environment(QStringLiteral("write-environment"), QStringLiteral("Write the environment file (path to Dazod.dll)."), QStringLiteral("path"));
    const QCommandLineOption launch(QStringLiteral("write-launch"), QStringLiteral("Write courware.ini for classroom into this directory."), QStringLiteral("dir"));
    const QCommandLineOption udpLaunch(QStringLiteral("launch-udp"), QStringLiteral("The launch file selects the UDP link."));
    const QCommandLineOption bot(QStringLiteral("bot"), QStringLiteral("Start the student bot in the demo room with this script."), QStringLiteral("script"));
    const QCommandLineOption teacherBot(QStringLiteral("teacher-bot"),
                                        QStringLiteral("Start the demo lesson's teacher in the demo room with this script."),
                                        QStringLiteral("script"));
    const QCommandLineOption fault(QStringLiteral("fault"),
                                   QStringLiteral("Classroom fault, repeatable: drop-after=N, drop-every=N, split-lines=N, "
                                                  "ack-delay=MS, withhold-acks, duplicate."),
                                   QStringLiteral("fault"));
    const QCommandLineOption noTeacherMedia(QStringLiteral("no-teacher-media"), QStringLiteral("The demo teacher publishes no test pattern and tone."));
    const QCommandLineOption supplierSwitch(QStringLiteral("supplier-switch"), QStringLiteral("Every N seconds order the rooms' members to the other media supplier."), QStringLiteral("seconds"));
    const QCommandLineOption control(QStringLiteral("control"), QStringLiteral("Read orders from standard input (start-class, supplier, history, members, relay...)."));
    const QCommandLineOption verbose(QStringLiteral("verbose"), QStringLiteral("Log request headers and answers too."));
    const QCommandLineOption latestVersion(QStringLiteral("latest-version"), QStringLiteral("Version code the update check reports, e.g. 40200; \"40200:force\" forces the update."), QStringLiteral("code"));
    const QCommandLineOption hostile(QStringLiteral("hostile"), QStringLiteral("Answer as a hostile web service of this kind (repeatable): %1.").arg(HostileWeb::kinds().join(QStringLiteral(", "))), QStringLiteral("kind"));
    const QCommandLineOption refuse(QStringLiteral("refuse"), QStringLiteral("Answer this API route with \"result\":\"fail\" after the checks, e.g. /log/logUpload (repeatable)."), QStringLiteral("route"));
    const QCommandLineOption inProgress(QStringLiteral("lesson-in-progress"),
                                        QStringLiteral("The demo lesson has started and holds this many red strokes on this many pages, e.g. 500x3."),
                                        QStringLiteral("strokes>x<pages"));
    // Options must be registered before process(). process() itself exits on --help, --version or
    // an unknown option.
    parser.addOptions({httpPort, tcpPort, udpPort, extra, syncBatch, environment, launch, udpLaunch, bot, teacherBot, fault, verbose, noTeacherMedia, supplierSwitch, latestVersion, hostile, refuse, control, inProgress});
    parser.process(app);

    QTextStream out(stdout);
    QTextStream err(stderr);
    // Any text that does not parse as an unsigned number, including an empty value, or any value
    // above 65535, ends the program at once with exit code 2. For example, "70000" and "abc" both
    // exit.
    const auto port = [&](const QCommandLineOption &option) {
        bool ok = false;
        const uint value = parser.value(option).toUInt(&ok);
        if (!ok || value > 65535) {
            err << "sandbox: bad port for --" << option.names().first() << Qt::endl;
            ::exit(2);
        }
        return static_cast<quint16>(value);
    };

    Sandbox::Options options;
    options.httpPort = port(httpPort);
    options.tcpPort = port(tcpPort);
    options.udpPort = port(udpPort);
    // A value that does not parse gives 0 and a negative value stays below 1, so either becomes a
    // batch size of 1.
    options.syncBatchSize = qMax(1, parser.value(syncBatch).toInt());
    options.mediaTeacher = !parser.isSet(noTeacherMedia);
    // Extra addresses that carry their own ports are kept here and added only after start(),
    // through addClassroomListener. Bare addresses go into the start options.
    struct PortedListener
    {
        QHostAddress address;
        quint16 tcpPort;
        quint16 udpPort;
    };
    QList<PortedListener> portedListeners;
    for (const QString &setting : parser.values(extra)) {
        const QStringList parts = setting.split(QLatin1Char(':'));
        const QHostAddress host(parts.first());
        // These start true so that port parts which are absent count as valid.
        bool tcpOk = true;
        bool udpOk = true;
        const uint tcp = parts.size() > 1 ? parts.at(1).toUInt(&tcpOk) : 0;
        const uint udp = parts.size() > 2 ? parts.at(2).toUInt(&udpOk) : 0;
        if (host.isNull() || !host.isLoopback() || parts.size() > 3 || !tcpOk || !udpOk || tcp > 65535 || udp > 65535) {
            err << "sandbox: --extra-address must be a loopback address with optional ports: " << setting << Qt::endl;
            return 2;
        }
        if (parts.size() > 1)
            portedListeners.append({host, quint16(tcp), quint16(udp)});
        else
            options.extraAddresses << host;
    }

    ClassroomServer::Faults faults;
    // Each fault is "name=value" or a bare name. A bare name means 1, so "withhold-acks" alone
    // turns that fault on. For example, "ack-delay=250" sets 250 ms. A repeated name keeps its
    // last value.
    for (const QString &setting : parser.values(fault)) {
        const QString name = setting.section(QLatin1Char('='), 0, 0);
        bool ok = true;
        // section(..., 1) takes everything after the first '=', so "drop-after=2=3" yields "2=3",
        // which fails toInt and exits with 2.
        const int value = setting.contains(QLatin1Char('=')) ? setting.section(QLatin1Char('='), 1).toInt(&ok) : 1;
        if (!ok || value < 0) {
            err << "sandbox: bad --fault " << setting << Qt::endl;
            return 2;
        }
        if (name == QLatin1String("drop-after"))
            faults.dropLinkAfter = value;
        else if (name == QLatin1String("drop-every"))
            faults.dropLinkEvery = value;
        else if (name == QLatin1String("split-lines"))
            faults.splitLines = value;
        else if (name == QLatin1String("ack-delay"))
            faults.ackDelayMs = value;
        else if (name == QLatin1String("withhold-acks"))
            faults.withholdAcks = value != 0;
        else if (name == QLatin1String("duplicate"))
            faults.duplicateMessages = value != 0;
        else {
            // An unknown fault name is fatal, like a bad value.
            err << "sandbox: unknown --fault " << name << Qt::endl;
            return 2;
        }
    }

    Sandbox sandbox;
    sandbox.classroom()->setFaults(faults);
    const bool isVerbose = parser.isSet(verbose);
    // These connections are made before start(), so requests that arrive as soon as the ports open
    // are logged too. A line shows "sign ok" when the signature was checked, and the request's
    // verdict otherwise.
    QObject::connect(sandbox.web(), &WebService::requestRecorded, &app, [&](const WebRequest &r) {
        out << "HTTP " << r.method << ' ' << r.path << (r.rawQuery.isEmpty() ? QString() : QLatin1Char('?') + r.rawQuery)
            << " -> " << r.status << ' ' << (r.signatureChecked ? QStringLiteral("sign ok") : r.verdict) << " params{" << paramsText(r.params) << '}';
        for (auto it = r.files.cbegin(); it != r.files.cend(); ++it)
            out << " file " << it.key() << '=' << it.value().fileName << " (" << it.value().content.size() << " bytes)";
        out << Qt::endl;
        if (isVerbose) {
            out << "     headers{" << paramsText(r.headers) << '}' << Qt::endl;
            // A verbose answer is printed only when it is under 2000 bytes and does not begin with
            // the PNG signature, so images and large bodies stay out of the log.
            if (r.answer.size() < 2000 && !r.answer.startsWith("\x89PNG"))
                out << "     answer " << QString::fromUtf8(r.answer) << Qt::endl;
        }
    });
    QObject::connect(sandbox.classroom(), &ClassroomServer::messageRecorded, &app, [&](const WireEvent &e) {
        out << "ROOM " << e.describe() << Qt::endl;
    });

    // Failure here means the listening ports could not be opened, and the exit code is 1.
    if (!sandbox.start(options)) {
        err << "sandbox: cannot open the ports" << Qt::endl;
        return 1;
    }
    // Failing to add one of these listeners is reported but does not stop the sandbox.
    for (const PortedListener &l : portedListeners)
        if (sandbox.addClassroomListener(l.address, l.tcpPort, l.udpPort) < 0)
            err << "sandbox: no classroom listener on " << l.address.toString() << ':' << l.tcpPort << Qt::endl;
    for (const QString &route : parser.values(refuse))
        sandbox.web()->setRefused(route, true);
    if (parser.isSet(latestVersion)) {
        const QStringList parts = parser.value(latestVersion).split(QLatin1Char(':'));
        // For example, "40200:force" passes "40200" and 1. "40200" passes 0, because value(1) of a
        // one-part list is an empty string.
        sandbox.web()->setLatestVersion(parts.first(), parts.value(1) == QLatin1String("force") ? 1 : 0);
    }
    for (const QString &kind : parser.values(hostile)) {
        // These run after start(), so an unknown kind exits with 2 while the services are already
        // up.
        if (!HostileWeb::install(*sandbox.web(), kind)) {
            err << "sandbox: unknown --hostile " << kind << Qt::endl;
            return 2;
        }
    }
    if (parser.isSet(inProgress)) {
        // For example, "500x3" means 500 strokes on 3 pages. A count of 0 to 100000 strokes and 1
        // to 1000 pages is accepted, and anything else, or a missing "x", exits with 2.
        const QStringList parts = parser.value(inProgress).split(QLatin1Char('x'));
        bool strokesOk = false;
        bool pagesOk = false;
        const int strokes = parts.value(0).toInt(&strokesOk);
        const int pages = parts.value(1).toInt(&pagesOk);
        if (parts.size() != 2 || !strokesOk || !pagesOk || strokes < 0 || pages < 1 || strokes > 100000 || pages > 1000) {
            err << "sandbox: bad --lesson-in-progress " << parser.value(inProgress) << Qt::endl;
            return 2;
        }
        sandbox.classroom()->seedLessonInProgress(sandbox.data()->demoLesson().lessonId,
                                                  sandbox.data()->teacher().teacherId, strokes, pages);
    }
    QString error;
    if (parser.isSet(environment) && !sandbox.writeEnvironment(parser.value(environment), &error)) {
        err << "sandbox: " << error << Qt::endl;
        return 1;
    }
    // The last argument selects the link the launch file names: 2 for UDP with --launch-udp, 1
    // otherwise.
    if (parser.isSet(launch) && !sandbox.writeLaunch(parser.value(launch), &error, parser.isSet(udpLaunch) ? 2 : 1)) {
        err << "sandbox: " << error << Qt::endl;
        return 1;
    }
    // The scripted members of the demo room: a student, the teacher, or both.
    const auto startScripted = [&](const QCommandLineOption &option, bool teacher) {
        // An option that is not set counts as success, so neither bot is needed.
        if (!parser.isSet(option))
            return true;
        QFile script(parser.value(option));
        if (!script.open(QIODevice::ReadOnly)) {
            err << "sandbox: cannot read " << script.fileName() << Qt::endl;
            return false;
        }
        QStringList problems;
        const QString text = QString::fromUtf8(script.readAll());
        if (!(teacher ? sandbox.startTeacherBot(text, &problems) : sandbox.startBot(text, &problems))) {
            err << "sandbox: bad bot script: " << problems.join(QStringLiteral("; ")) << Qt::endl;
            return false;
        }
        return true;
    };
    // The student bot starts first. If it fails, the teacher bot is never started, because of the
    // short-circuit.
    if (!startScripted(bot, false) || !startScripted(teacherBot, true))
        return 1;

    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) == 0) {
        std::signal(SIGTERM, onSignal);
        std::signal(SIGINT, onSignal);
        auto *notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, &app);
        // Reading the byte drains the socket so the notifier does not fire again for it. quit()
        // makes exec() return, so sandbox.stop() still runs.
        QObject::connect(notifier, &QSocketNotifier::activated, &app, [&] {
            char byte = 0;
            [[maybe_unused]] const auto got = ::read(g_signalPipe[0], &byte, 1);
            out << "sandbox: stopping" << Qt::endl;
            app.quit();
        });
    }

    // A value that does not parse as a positive number leaves no timer and gives no error.
    if (parser.isSet(supplierSwitch) && parser.value(supplierSwitch).toInt() > 0) {
        auto *timer = new QTimer(&app);
        QObject::connect(timer, &QTimer::timeout, &app, [&sandbox, &out] {
            // The flag persists across ticks, so the orders alternate: the first tick orders
            // supplier "2", the next "1", and so on.
            static bool onSecond = false;
            onSecond = !onSecond;
            const QString supplier = onSecond ? QStringLiteral("2") : QStringLiteral("1");
            out << "sandbox: media supplier " << supplier << " ordered to " << sandbox.classroom()->orderSupplier(supplier)
                << " members" << Qt::endl;
        });
        timer->start(parser.value(supplierSwitch).toInt() * 1000);
    }

    if (parser.isSet(control)) {
        // Each order read from standard input is answered by the answered signal, whose line is
        // printed to standard output.
        auto *orders = new SandboxControl(&sandbox, &app);
        QObject::connect(orders, &SandboxControl::answered, &app, [&out](const QString &line) { out << line << Qt::endl; });
        orders->listen(STDIN_FILENO);
    }

    const auto lesson = sandbox.data()->demoLesson();
    out << "sandbox: demo student " << sandbox.data()->account().userName << " mobile "
        << sandbox.data()->account().mobileNo << " password 123456, demo lesson " << lesson.lessonId << Qt::endl;
    // The ready line is printed last, after every listener, bot, timer and order reader has been
    // set up.
    out << sandbox.readyLine() << Qt::endl;
    const int code = app.exec();
    // Runs only after the event loop ends, whether through a signal or through any other quit().
    sandbox.stop();
    return code;
}
