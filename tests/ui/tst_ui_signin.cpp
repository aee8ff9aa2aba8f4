// The real program signing a unit in to the library service, driven with mouse and key events through the UI
// probe. The units and the services run in this process, on loopback: the password may go only to a service
// reported by a unit whose link is encrypted with its remembered key, at an https:// address or an http://
// loopback one, with no redirect followed and a bounded answer. A "trap" listener stands for everywhere the
// password must not go.
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include "FreePorts.h"
#include "IsolatedEnvironment.h"
#include "SimulatedLibraryService.h"
#include "SimulatedUnit.h"
#include "UiProbeClient.h"
#include "UnitEndpoint.h"

using namespace Ulmar;

namespace {

const char* const kUser = "jane@example.com";
const char* const kPassword = "vyra-demo"; // the simulated service's password

// A loopback HTTP service with one behaviour; counts connections and bytes received.
class Listener : public QObject
{
public:
    enum Behaviour
    {
        Silent,   // reads and never answers
        Redirect, // 307 to `location`
        Drip,     // 200 with a status line at once, then one byte a second
        Flood     // 200 without a length, then 100 MiB as fast as the peer reads
    };

    explicit Listener(Behaviour behaviour) : m_behaviour(behaviour)
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = m_server.nextPendingConnection())
                accept(s);
        });
    }

    quint16 port() const { return m_server.serverPort(); }
    QString uri() const { return QStringLiteral("http://127.0.0.1:%1").arg(port()); }
    int connections = 0;
    qint64 received = 0;
    qint64 sent = 0;
    int closedByPeer = 0;
    QString location;

private:
    static constexpr qint64 FloodBytes = 100 * 1024 * 1024;

    void accept(QTcpSocket* s)
    {
        ++connections;
        s->setParent(this);
        bool* answered = new bool(false);
        connect(s, &QObject::destroyed, [answered] { delete answered; });
        connect(s, &QTcpSocket::disconnected, this, [this, s] {
            ++closedByPeer;
            s->deleteLater();
        });
        connect(s, &QTcpSocket::readyRead, this, [this, s, answered] {
            const QByteArray data = s->readAll();
            received += data.size();
            if (*answered || m_behaviour == Silent || !data.contains("\r\n\r\n"))
                return;
            *answered = true;
            answer(s);
        });
    }

    void answer(QTcpSocket* s)
    {
        switch (m_behaviour) {
        case Silent:
            break;
        case Redirect:
            s->write("HTTP/1.1 307 Temporary Redirect\r\nLocation: " + location.toLatin1() +
                     "\r\nContent-Length: 0\r\n\r\n");
            break;
        case Drip: {
            s->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 100\r\n\r\n{");
            auto* timer = new QTimer(s);
            connect(timer, &QTimer::timeout, s, [s] { s->write(" "); });
            timer->start(1000);
            break;
        }
        case Flood: {
            s->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n\r\n");
            const auto more = [this, s] {
                // Keep about 1 MiB queued: as fast as the peer reads, no faster.
                while (s->bytesToWrite() < (1 << 20) && sent < FloodBytes) {
                    const QByteArray chunk(64 * 1024, 'x');
                    sent += s->write(chunk);
                }
                if (sent >= FloodBytes)
                    s->disconnectFromHost();
            };
            connect(s, &QTcpSocket::bytesWritten, s, more);
            more();
            break;
        }
        }
    }

    Behaviour m_behaviour;
    QTcpServer m_server;
};

// An https:// service on loopback whose certificate nobody trusts (self-signed, made for these tests): the
// program must end the handshake, so no request is ever decrypted here.
class UntrustedTlsListener : public QTcpServer
{
public:
    UntrustedTlsListener()
    {
        QFile cert(QStringLiteral(VYRA_UI_TEST_DATA_DIR "/untrusted-service.crt"));
        QFile key(QStringLiteral(VYRA_UI_TEST_DATA_DIR "/untrusted-service.key"));
        if (cert.open(QIODevice::ReadOnly) && key.open(QIODevice::ReadOnly)) {
            m_cert = QSslCertificate(cert.readAll());
            m_key = QSslKey(key.readAll(), QSsl::Rsa);
        }
        listen(QHostAddress::LocalHost, 0);
    }
    bool ready() const { return !m_cert.isNull() && !m_key.isNull() && isListening(); }
    QString uri() const { return QStringLiteral("https://127.0.0.1:%1").arg(serverPort()); }
    int connections = 0;
    int handshakes = 0;
    qint64 received = 0;

protected:
    void incomingConnection(qintptr descriptor) override
    {
        auto* s = new QSslSocket(this);
        if (!s->setSocketDescriptor(descriptor)) {
            delete s;
            return;
        }
        ++connections;
        s->setLocalCertificate(m_cert);
        s->setPrivateKey(m_key);
        connect(s, &QSslSocket::encrypted, this, [this] { ++handshakes; });
        connect(s, &QSslSocket::readyRead, this, [this, s] { received += s->readAll().size(); });
        connect(s, &QSslSocket::disconnected, s, &QObject::deleteLater);
        s->startServerEncryption();
    }

private:
    QSslCertificate m_cert;
    QSslKey m_key;
};

qint64 statusKiB(qint64 pid, const char* field)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

} // namespace

// The program with the probe, and the log it writes.
struct RunningApp
{
    std::unique_ptr<QProcess> process;
    UiProbeClient probe;
    QString logPath;

    bool start(const QString& dir, QProcessEnvironment env, const QStringList& arguments)
    {
        const QString socket = dir + "/probe.sock";
        env.insert("QT_PLUGIN_PATH", QStringLiteral(VYRA_UI_PROBE_PLUGIN_DIR));
        env.insert("QT_QPA_GENERIC_PLUGINS", "vyrauiprobe");
        env.insert("VYRA_UI_PROBE_SOCKET", socket);
        logPath = dir + "/app.log";
        process = std::make_unique<QProcess>();
        process->setProcessEnvironment(env);
        process->setProcessChannelMode(QProcess::MergedChannels);
        process->setStandardOutputFile(logPath);
        process->start(qEnvironmentVariable("VYRA_BUILD_DIR") + "/bin/VYRA_Control_App", arguments);
        if (!process->waitForStarted(20000))
            return false;
        QDeadlineTimer deadline(30000);
        while (!deadline.hasExpired() && !probe.connectTo(socket))
            QTest::qWait(50);
        while (!deadline.hasExpired() && !ask({{"cmd", "window"}}).value("ok").toBool())
            QTest::qWait(50);
        // Tall enough that the sign-in form lies inside the window.
        ask({{"cmd", "resize"}, {"width", 1280}, {"height", 1600}});
        return !deadline.hasExpired();
    }

    void stop()
    {
        probe.disconnect();
        if (!process)
            return;
        process->terminate();
        if (!process->waitForFinished(20000)) {
            process->kill();
            process->waitForFinished();
        }
        process.reset();
    }

    QJsonObject ask(const QJsonObject& request) { return probe.ask(request); }
    QVariant get(const QString& name, const QString& prop)
    {
        return ask({{"cmd", "get"}, {"name", name}, {"prop", prop}}).value("value").toVariant();
    }
    bool click(const QString& name) { return ask({{"cmd", "click"}, {"name", name}}).value("ok").toBool(); }
    void type(const QString& text)
    {
        for (const QChar c : text)
            ask({{"cmd", "key"}, {"key", int(c.toUpper().unicode())}});
    }
    QString log() const
    {
        QFile file(logPath);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
};

class TestUiSignIn : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<Simulator::SimulatedUnit> m_unit; // encrypted, its key remembered by m_app
    RunningApp m_app;
    Simulator::SimulatedLibraryService m_service;
    Listener m_trap{Listener::Silent};
    Listener m_redirect{Listener::Redirect};
    Listener m_drip{Listener::Drip};
    Listener m_flood{Listener::Flood};
    UntrustedTlsListener m_tls;

    std::unique_ptr<Simulator::SimulatedUnit> makeUnit(bool encrypted, quint16 announcePort)
    {
        Simulator::UnitConfig config;
        config.name = encrypted ? "Encrypted Unit" : "Plain Unit";
        config.port = 0;
        config.announce = announcePort != 0;
        config.announcePort = announcePort;
        config.announceIntervalMs = 200;
        config.encrypted = encrypted;
        if (encrypted) {
            const auto keys = Messaging::UnitEndpoint::generateKeyPair();
            config.publicKey = QString::fromStdString(keys.first);
            config.secretKey = QString::fromStdString(keys.second);
        }
        config.seatCount = 1;
        config.runScenario = false;
        auto unit = std::make_unique<Simulator::SimulatedUnit>(config);
        return unit->start() ? std::move(unit) : nullptr;
    }

    // The form as a user reaches it: the start-up dialog closed, the credentials page shown.
    static bool reachForm(RunningApp& app)
    {
        QDeadlineTimer deadline(60000);
        while (!deadline.hasExpired()) {
            if (app.get("startupDialogCloseButton", "visible").toBool())
                app.click("startupDialogCloseButton");
            else if (app.get("loginButton", "visible").toBool())
                return true;
            QTest::qWait(100);
        }
        return false;
    }

private slots:
    void initTestCase()
    {
#if defined(__SANITIZE_THREAD__)
        QSKIP("Cross-thread Qt signals cannot be checked against an uninstrumented Qt");
#endif
        QVERIFY(m_dir.isValid());
        if (qEnvironmentVariableIsSet("VYRA_E2E_KEEP")) {
            m_dir.setAutoRemove(false);
            qInfo("logs in %s", qPrintable(m_dir.path()));
        }
        QVERIFY2(QFile::exists(qEnvironmentVariable("VYRA_BUILD_DIR") + "/bin/VYRA_Control_App"),
                 "the application is not built");
        QVERIFY(m_service.start());
        QVERIFY(m_tls.ready());
        m_redirect.location = m_trap.uri() + "/oauth/token";

        m_unit = makeUnit(true, 0);
        QVERIFY(m_unit);
        QDir(m_dir.path()).mkpath("encrypted");
        const QString dir = m_dir.filePath("encrypted");
        QVERIFY(
            m_app.start(dir, isolatedEnvironment(dir), {"-a", QString("127.0.0.1:%1").arg(m_unit->port())}));
        QTRY_COMPARE_WITH_TIMEOUT(m_app.get("controllerStatusText", "text").toString(),
                                  QString("VYRA Online"), 60000);
        QVERIFY(reachForm(m_app));
    }

    void cleanupTestCase()
    {
        m_app.stop();
        m_unit.reset();
        // Whatever each case did, nothing ever reached the trap.
        QCOMPARE(m_trap.connections, 0);
    }

    void passwordGoesOnlyWhereItMay_data()
    {
        QTest::addColumn<bool>("plainUnit");
        QTest::addColumn<QString>("serviceUri"); // TRAP, REDIRECT, DRIP, FLOOD, SERVICE: those listeners
        QTest::addColumn<QString>("refusal");    // the line that says why the form is off, or empty
        QTest::addColumn<QString>("outcome");    // the failure shown after Sign In, or "signed in"

        const QString link = "Sign-in is off: the link to this VYRA is not encrypted with its remembered key";
        const QString scheme =
            "Sign-in is off: this VYRA reports a library service address that does not start with https://";
        const QString userInfo =
            "Sign-in is off: this VYRA reports a library service address with a user name or password in it";
        const QString malformed = "Sign-in is off: this VYRA reports a malformed library service address";
        QTest::newRow("plain-text unit") << true << "TRAP/mcls" << link << "";
        // No socket is ever opened for a refused address: a documentation address is safe here.
        QTest::newRow("http to another host") << false << "http://192.0.2.1/mcls" << scheme << "";
        QTest::newRow("ftp") << false << "ftp://127.0.0.1:TRAPPORT/mcls" << scheme << "";
        QTest::newRow("file") << false << "file:///etc/passwd" << scheme << "";
        QTest::newRow("user info") << false << "http://user:secret@127.0.0.1:TRAPPORT/mcls" << userInfo << "";
        QTest::newRow("malformed") << false << "http//127.0.0.1:TRAPPORT" << malformed << "";
        // Allowed as an address, refused by the platform's certificate checks: nothing goes through.
        QTest::newRow("https, untrusted certificate") << false << "TLS"
                                                      << ""
                                                      << "Server unreachable";
        QTest::newRow("redirect") << false << "REDIRECT"
                                  << ""
                                  << "Server unreachable";
        QTest::newRow("one byte a second") << false << "DRIP"
                                           << ""
                                           << "Registration error";
        QTest::newRow("100 MiB") << false << "FLOOD"
                                 << ""
                                 << "Registration error";
        // Last: it leaves the unit signed in.
        QTest::newRow("encrypted unit, loopback service") << false << "SERVICE"
                                                          << ""
                                                          << "signed in";
    }

    void passwordGoesOnlyWhereItMay()
    {
        QFETCH(bool, plainUnit);
        QFETCH(QString, serviceUri);
        QFETCH(QString, refusal);
        QFETCH(QString, outcome);
        serviceUri.replace("TRAPPORT", QString::number(m_trap.port()))
            .replace("TRAP", m_trap.uri())
            .replace("REDIRECT", m_redirect.uri())
            .replace("DRIP", m_drip.uri())
            .replace("FLOOD", m_flood.uri())
            .replace("SERVICE", m_service.uri())
            .replace("TLS", m_tls.uri());

        // A plain-text unit is reached only when discovered: it gets a program of its own.
        RunningApp plainApp;
        std::unique_ptr<Simulator::SimulatedUnit> plainUnitSim;
        RunningApp* app = &m_app;
        Simulator::SimulatedUnit* unit = m_unit.get();
        if (plainUnit) {
            QDir(m_dir.path()).mkpath("plain");
            const QString dir = m_dir.filePath("plain");
            const QProcessEnvironment env = isolatedEnvironment(dir);
            plainUnitSim = makeUnit(false, quint16(env.value("VYRA_DISCOVERY_PORT").toUInt()));
            QVERIFY(plainUnitSim);
            unit = plainUnitSim.get();
            QVERIFY(plainApp.start(dir, env, {}));
            app = &plainApp;
            // Linked: this unit stays in its first state, so the controller line may read "VYRA Initializing"
            // once its report overtakes the connection's "VYRA Online".
            QTRY_VERIFY_WITH_TIMEOUT(QStringList({"VYRA Online", "VYRA Initializing"})
                                         .contains(app->get("controllerStatusText", "text").toString()),
                                     60000);
            QVERIFY(reachForm(*app));
            QVERIFY(app->get("linkNotEncryptedText", "visible").toBool());
        }
        unit->setServiceUri(serviceUri);
        const int logFrom = app->log().size();
        const int dripBefore = m_drip.connections;
        const int floodBefore = m_flood.connections;

        if (!refusal.isEmpty()) {
            QTRY_COMPARE_WITH_TIMEOUT(app->get("signInBlockedText", "text").toString(), refusal, 20000);
            QVERIFY(app->get("signInBlockedText", "visible").toBool());
            QVERIFY(!app->get("signInHostLabel", "visible").toBool());
            QVERIFY(!app->get("loginButton", "enabled").toBool());
            QVERIFY(!app->get("passwordTextInput", "enabled").toBool());
        } else {
            const QString host = QUrl(serviceUri).authority();
            QTRY_COMPARE_WITH_TIMEOUT(app->get("signInHostLabel", "text").toString(), "Signing in at " + host,
                                      20000);
            QVERIFY(app->get("signInHostLabel", "visible").toBool());
            QVERIFY(!app->get("signInBlockedText", "visible").toBool());
        }

        // What a user does, whether or not the form takes it.
        // The user name stays from one try to the next: typed over.
        app->click("usernameTextInput");
        app->ask({{"cmd", "key"}, {"key", int(Qt::Key_A)}, {"modifiers", int(Qt::ControlModifier)}});
        app->type(kUser);
        app->click("passwordTextInput");
        app->type(kPassword);
        const qint64 pid = app->process->processId();
        const qint64 peakBefore = statusKiB(pid, "VmHWM:");
        QVERIFY(app->click("loginButton"));

        if (!refusal.isEmpty()) {
            // Nothing started: still the credentials page, no request in the log, nothing typed into the
            // disabled fields, and the trap untouched.
            QCOMPARE(app->get("passwordTextInput", "text").toString(), QString());
            QVERIFY(app->get("loginButton", "visible").toBool());
            QVERIFY(!app->log().mid(logFrom).contains("Library service request to"));
            QCOMPARE(m_trap.connections, 0);
        } else if (outcome == "signed in") {
            QTRY_COMPARE_WITH_TIMEOUT(app->get("signedInLabel", "text").toString(),
                                      QString("Signed in as %1").arg(kUser), 30000);
            QCOMPARE(unit->accessToken().isEmpty(), false);
            QVERIFY(!app->log().contains(kPassword));
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(app->get("errorMessageLabel", "text").toString(), outcome, 30000);
            QVERIFY(app->log().mid(logFrom).contains("Library service request to"));
            QVERIFY(!app->log().contains(kPassword));
            // Usable again: Reset brings back the form.
            QVERIFY(app->click("resetButton"));
            QTRY_VERIFY_WITH_TIMEOUT(app->get("loginButton", "visible").toBool(), 20000);
            QVERIFY(app->get("loginButton", "enabled").toBool());
        }
        if (serviceUri == m_redirect.uri()) {
            QVERIFY(m_redirect.connections > 0);
            QCOMPARE(m_trap.connections, 0);
        }
        if (serviceUri == m_tls.uri()) {
            QVERIFY(m_tls.connections > 0);
            QCOMPARE(m_tls.handshakes, 0);
            QCOMPARE(m_tls.received, 0);
        }
        if (serviceUri == m_drip.uri())
            QCOMPARE(m_drip.connections, dripBefore + 1);
        if (serviceUri == m_flood.uri()) {
            QCOMPARE(m_flood.connections, floodBefore + 1);
            // The program stopped reading long before the end, and its peak memory hardly moved.
            QTRY_VERIFY_WITH_TIMEOUT(m_flood.closedByPeer == m_flood.connections, 20000);
            QVERIFY2(m_flood.sent < 100 * 1024 * 1024, qPrintable(QString::number(m_flood.sent)));
            const qint64 peakAfter = statusKiB(pid, "VmHWM:");
            QVERIFY(peakBefore > 0 && peakAfter > 0);
            qInfo("Program's peak memory: %lld KiB before, %lld KiB after", peakBefore, peakAfter);
            QVERIFY2(peakAfter - peakBefore < 64 * 1024,
                     qPrintable(QString("peak %1 KiB -> %2 KiB").arg(peakBefore).arg(peakAfter)));
        }
        QCOMPARE(m_trap.connections, 0);
        if (plainUnit)
            plainApp.stop();
    }

    // Signed in (the last case above): Sign Out empties the unit's credentials and brings the form back
    // with the user name. A wrong password keeps the form, tells why beside it and keeps the user name, as
    // Reset does; the focus stays in the form, shown. Then the right password signs in again. Keys only.
    void signOutAndWrongPassword()
    {
        QTRY_VERIFY_WITH_TIMEOUT(m_app.get("signOutButton", "visible").toBool(), 30000);
        QVERIFY(!m_unit->accessToken().isEmpty());
        const auto focused = [this] { return m_app.ask({{"cmd", "focus"}}).value("objectName").toString(); };
        const auto ringShown = [this] { return m_app.get("focusRing", "visible").toBool(); };
        const auto tabTo = [&](const QString& name) {
            for (int i = 0; i < 6 && focused() != name; ++i)
                m_app.ask({{"cmd", "key"}, {"key", int(Qt::Key_Tab)}});
            return focused() == name;
        };
        const auto press = [this](Qt::Key key) { m_app.ask({{"cmd", "key"}, {"key", int(key)}}); };

        // Signing in with the mouse left the focus on the page's next control.
        QTRY_COMPARE_WITH_TIMEOUT(focused(), QString("signOutButton"), 5000);
        QVERIFY(ringShown());
        press(Qt::Key_Space);
        QTRY_VERIFY_WITH_TIMEOUT(m_unit->accessToken().isEmpty(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(m_app.get("loginButton", "visible").toBool(), 20000);
        QCOMPARE(m_app.get("usernameTextInput", "text").toString(), QString(kUser));
        QTRY_COMPARE_WITH_TIMEOUT(focused(), QString("passwordTextInput"), 5000);
        QVERIFY(ringShown());

        const int logFrom = m_app.log().size();
        m_app.type("wrong-password");
        press(Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(m_app.get("errorMessageLabel", "text").toString(),
                                  QString("Invalid credentials"), 30000);
        QVERIFY(m_app.get("errorMessageLabel", "visible").toBool());
        QVERIFY(m_app.get("usernameTextInput", "visible").toBool());
        QVERIFY(m_app.get("passwordTextInput", "visible").toBool());
        QCOMPARE(m_app.get("usernameTextInput", "text").toString(), QString(kUser));
        QCOMPARE(m_app.get("passwordTextInput", "text").toString(), QString());
        QTRY_COMPARE_WITH_TIMEOUT(focused(), QString("passwordTextInput"), 5000);
        QVERIFY(ringShown());
        QVERIFY(m_unit->accessToken().isEmpty());
        QVERIFY(!m_app.log().mid(logFrom).contains("wrong-password"));

        QVERIFY(tabTo("resetButton"));
        press(Qt::Key_Space);
        QTRY_VERIFY_WITH_TIMEOUT(!m_app.get("errorMessageLabel", "visible").toBool(), 5000);
        QCOMPARE(m_app.get("usernameTextInput", "text").toString(), QString(kUser));
        QTRY_COMPARE_WITH_TIMEOUT(focused(), QString("passwordTextInput"), 5000);
        QVERIFY(ringShown());

        m_app.type(kPassword);
        press(Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(m_app.get("signedInLabel", "text").toString(),
                                  QString("Signed in as %1").arg(kUser), 30000);
        QVERIFY(!m_unit->accessToken().isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(focused(), QString("signOutButton"), 5000);
        QVERIFY(ringShown());
    }
};

QTEST_GUILESS_MAIN(TestUiSignIn)
#include "tst_ui_signin.moc"
