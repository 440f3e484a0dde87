#include "tests/network_text.h"

#include <algorithm>

#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QtTest>

#include "app/scan_report.h"
#include "core/device_registry.h"
#include "tests/discoverers/http_peer.h"

using Sondrix::DeviceRecord;
using Sondrix::DeviceRegistry;
using Sondrix::EndpointRecord;

namespace
{

constexpr int patienceMs = 60000; // a run takes a second, and some more under a sanitizer

/// Whether the text stands in a string or a key somewhere in the value.
bool holdsText(const QJsonValue &value, const QString &text)
{
    if (value.isString()) {
        return value.toString().contains(text);
    }
    if (value.isArray()) {
        const QJsonArray array = value.toArray();
        return std::any_of(array.cbegin(), array.cend(),
                           [&](const QJsonValue &element) { return holdsText(element, text); });
    }
    const QJsonObject object = value.toObject();
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        if (it.key().contains(text) || holdsText(it.value(), text)) {
            return true;
        }
    }
    return false;
}

/// The controls of a terminal among the characters: C0, DEL and C1.
QString controlsOf(const QString &text)
{
    QString found;
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || (c.unicode() >= 0x7f && c.unicode() <= 0x9f)) {
            found += c;
        }
    }
    return found;
}

bool isValidUtf8(const QByteArray &bytes)
{
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    QTextCodec::codecForName("UTF-8")->toUnicode(bytes.constData(), bytes.size(), &state);
    return state.invalidChars == 0 && state.remainingChars == 0;
}

/// Compares the texts of a record with those that a reader of the report finds.
void compareTexts(const QJsonObject &read, const DeviceRecord &record)
{
    const auto text = [&](const char *key) { return read.value(QLatin1String(key)).toString(); };
    QCOMPARE(text("stableKey"), Sondrix::deviceStableKey(record));
    QCOMPARE(text("id"), record.id);
    QCOMPARE(text("displayName"), record.displayName);
    QCOMPARE(text("vendor"), record.vendor);
    QCOMPARE(text("model"), record.model);
    QCOMPARE(text("serial"), record.serial);
    QCOMPARE(text("firmware"), record.firmware);
    QCOMPARE(text("hostname"), record.hostname);
    QCOMPARE(text("provider"), record.provider);
    QCOMPARE(text("protocol"), record.protocol);
    QCOMPARE(read.value(QStringLiteral("addresses")).toArray(), QJsonArray::fromStringList(record.addresses));
    QCOMPARE(read.value(QStringLiteral("protocolData")).toObject(), record.protocolData);
    const QJsonArray endpoints = read.value(QStringLiteral("endpoints")).toArray();
    QCOMPARE(endpoints.size(), record.endpoints.size());
    for (int i = 0; i < endpoints.size(); ++i) {
        const QJsonObject endpoint = endpoints.at(i).toObject();
        const EndpointRecord &stored = record.endpoints.at(i);
        QCOMPARE(endpoint.value(QStringLiteral("id")).toString(), stored.id);
        QCOMPARE(endpoint.value(QStringLiteral("label")).toString(), stored.label);
        QCOMPARE(endpoint.value(QStringLiteral("protocol")).toString(), stored.protocol);
        QCOMPARE(endpoint.value(QStringLiteral("url")).toString(), stored.url);
        QCOMPARE(endpoint.value(QStringLiteral("transport")).toString(), stored.transport);
        QCOMPARE(endpoint.value(QStringLiteral("metadata")).toObject(),
                 QJsonObject::fromVariantMap(stored.metadata));
    }
}

} // namespace

class NetworkTextTest : public QObject
{
    Q_OBJECT

private slots:
    void reportHoldsTheText_data();
    void reportHoldsTheText();
    void loneSurrogateOfJson();
    void characterReferencesOfXml();
    void webPageIsOneOfHttp_data();
    void webPageIsOneOfHttp();
    void programPrintsNoControls();
};

void NetworkTextTest::reportHoldsTheText_data()
{
    QTest::addColumn<int>("source");
    QTest::addColumn<int>("text");
    const QList<TextSource> sources = textSources();
    const QList<NetworkText> texts = networkTexts();
    for (int source = 0; source < sources.size(); ++source) {
        for (int text = 0; text < texts.size(); ++text) {
            QTest::addRow("%s: %s", sources.at(source).name, texts.at(text).name) << source << text;
        }
    }
}

void NetworkTextTest::reportHoldsTheText()
{
    QFETCH(int, source);
    QFETCH(int, text);
    const TextSource way = textSources().at(source);
    const NetworkText given = networkTexts().at(text);

    DeviceRegistry registry;
    const QList<DeviceRecord> found = way.records(given.bytes);
    for (const DeviceRecord &record : found) {
        QVERIFY(!registry.addOrUpdate(record).isEmpty());
    }
    const QJsonObject report = Sondrix::buildScanReport(registry, nullptr);
    const QString line = Sondrix::scanReportText(report);
    QCOMPARE(controlsOf(line), QString());
    const QByteArray printed = line.toUtf8();
    QVERIFY(isValidUtf8(printed));
    QJsonParseError error;
    const QJsonObject read = QJsonDocument::fromJson(printed, &error).object();
    QCOMPARE(error.error, QJsonParseError::NoError);
    QCOMPARE(read, report);
    const QJsonArray devices = read.value(QStringLiteral("devices")).toArray();
    const QList<DeviceRecord> stored = registry.records();
    QCOMPARE(devices.size(), stored.size());
    for (int i = 0; i < stored.size(); ++i) {
        compareTexts(devices.at(i).toObject(), stored.at(i));
        QVERIFY(QUrl(Sondrix::webUiUrl(stored.at(i))).scheme().isEmpty() ||
                QUrl(Sondrix::webUiUrl(stored.at(i))).scheme().startsWith(QLatin1String("http")));
    }
    if (!(given.limits & way.cannotCarry)) {
        QCOMPARE(devices.size(), 1);
        const QString whole = Sondrix::textFromUtf8(given.bytes);
        QVERIFY(holdsText(devices.first(), whole));
        if (way.givesName) {
            QCOMPARE(stored.first().displayName, whole);
        }
    }
}

/// JSON may name half of a surrogate pair, which no UTF-8 can hold.
void NetworkTextTest::loneSurrogateOfJson()
{
    Sondrix::NmosNodeSnapshot snapshot;
    snapshot.self = QJsonDocument::fromJson(R"({"id":"node","label":"Camera\ud83dend"})").object();
    const DeviceRecord record = Sondrix::recordFromNmosNode(snapshot);
    QCOMPARE(record.displayName, QString(QStringLiteral("Camera") + QChar(0xD83D) + QStringLiteral("end")));

    const QJsonObject json = Sondrix::deviceToJson(record);
    const QByteArray printed = QJsonDocument(json).toJson(QJsonDocument::Compact);
    QVERIFY(isValidUtf8(printed));
    QVERIFY(printed.contains(R"("displayName":"Camera\ud83dend")"));
    QCOMPARE(QJsonDocument::fromJson(printed).object(), json);
}

/// A reference names the controls that XML allows, and makes a document that names another ill-formed.
void NetworkTextTest::characterReferencesOfXml()
{
    const auto nameOf = [](const QByteArray &reference) {
        return Sondrix::parseUpnpDescription("<root><friendlyName>Camera" + reference +
                                             "end</friendlyName></root>")
            .friendlyName;
    };
    QCOMPARE(nameOf("&#x9b;"), QString(QStringLiteral("Camera") + QChar(0x9B) + QStringLiteral("end")));
    QCOMPARE(nameOf("&#127;"), QString(QStringLiteral("Camera") + QChar(0x7F) + QStringLiteral("end")));
    QCOMPARE(nameOf("&#27;"), QString());
    QCOMPARE(nameOf("&#0;"), QString());
    QCOMPARE(nameOf("&#xd800;"), QString());
}

void NetworkTextTest::webPageIsOneOfHttp_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("isPage");
    QTest::newRow("http") << QStringLiteral("http://192.0.2.1/") << true;
    QTest::newRow("https") << QStringLiteral("https://192.0.2.1/") << true;
    QTest::newRow("capitals") << QStringLiteral("HTTPS://192.0.2.1/") << true;
    QTest::newRow("script behind the host") << QStringLiteral("http://192.0.2.1/javascript:alert(1)") << true;
    QTest::newRow("script as the user") << QStringLiteral("http://javascript:alert(1)@192.0.2.1/") << true;
    QTest::newRow("script") << QStringLiteral("javascript:alert(1)") << false;
    QTest::newRow("script that names a page")
        << QStringLiteral("javascript://http://192.0.2.1/%0aalert(1)") << false;
    QTest::newRow("file") << QStringLiteral("file:///etc/passwd") << false;
    QTest::newRow("file of a host") << QStringLiteral("file://192.0.2.1/share/a.exe") << false;
    QTest::newRow("share") << QStringLiteral("//192.0.2.1/share") << false;
    QTest::newRow("share of Windows") << QStringLiteral("\\\\192.0.2.1\\share") << false;
    QTest::newRow("data") << QStringLiteral("data:text/html,<script>") << false;
    QTest::newRow("ftp") << QStringLiteral("ftp://192.0.2.1/") << false;
    QTest::newRow("mail") << QStringLiteral("mailto:a@192.0.2.1") << false;
    QTest::newRow("page inside another scheme") << QStringLiteral("view-source:http://192.0.2.1/") << false;
    QTest::newRow("longer scheme") << QStringLiteral("httpx://192.0.2.1/") << false;
    QTest::newRow("scheme alone") << QStringLiteral("http:") << false;
    QTest::newRow("one slash") << QStringLiteral("http:/192.0.2.1/") << false;
    QTest::newRow("program") << QStringLiteral("/usr/bin/xterm") << false;
    QTest::newRow("command option") << QStringLiteral("--help http://192.0.2.1/") << false;
    QTest::newRow("NUL in front") << QString(QChar(0) + QStringLiteral("http://192.0.2.1/")) << false;
    QTest::newRow("override in front")
        << QString(QChar(0x202E) + QStringLiteral("http://192.0.2.1/")) << false;
    QTest::newRow("full-width letters") << QString::fromUtf8("ｈｔｔｐ://192.0.2.1/") << false;
}

void NetworkTextTest::webPageIsOneOfHttp()
{
    QFETCH(QString, url);
    QFETCH(bool, isPage);
    DeviceRecord record;
    EndpointRecord endpoint;
    endpoint.url = url;
    record.endpoints.append(endpoint);
    const QString page = Sondrix::webUiUrl(record);
    QCOMPARE(page, isPage ? url : QString());
    const QString scheme = QUrl(page, QUrl::TolerantMode).scheme();
    QCOMPARE(scheme == QLatin1String("http") || scheme == QLatin1String("https"), isPage);
}

/// The program itself, with texts that NMOS nodes give and with those of a configuration file.
void NetworkTextTest::programPrintsNoControls()
{
    const QList<NetworkText> texts = networkTexts();
    const HttpPeer nodes([&](const HttpRequest &request) {
        const int index = request.target.split('/').value(1).toInt();
        const QByteArray own = "node" + QByteArray::number(index);
        return request.target.endsWith("/self") ? HttpAnswer::ok(nmosResource(own, texts.at(index).bytes))
                                                : HttpAnswer::notFound();
    });
    QByteArrayList seeds;
    QByteArrayList bases;
    int readable = 0; // of the nodes' answers
    for (int i = 0; i < texts.size(); ++i) {
        bases.append('"' + nodes.base() + '/' + QByteArray::number(i) + '"');
        readable += texts.at(i).limits.testFlag(TextLimit::notUtf8) ? 0 : 1;
        if (!texts.at(i).limits.testFlag(TextLimit::notUtf8)) {
            seeds.append(jsonText(texts.at(i).bytes));
        }
    }
    const QTemporaryDir directory;
    QFile file(directory.filePath(QStringLiteral("config.json")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("{\"manualSeeds\":{\"nmosRegistries\":[" + bases.join(',') + "],\"ember\":[" +
               seeds.join(',') + "]}}");
    file.close();

    QProcess process;
    process.start(QStringLiteral(SONDRIX_PROGRAM),
                  {QStringLiteral("--scan-once"), QStringLiteral("--json"), QStringLiteral("--config"),
                   file.fileName(), QStringLiteral("--disable"),
                   QStringLiteral("mdns,ssdp,upnp,roku,cast,airplay,onvif,ndi,sap")});
    QTRY_COMPARE_WITH_TIMEOUT(process.state(), QProcess::NotRunning, patienceMs);
    QCOMPARE(process.exitCode(), 0);
    QCOMPARE(process.readAllStandardError(), QByteArray());
    QByteArray printed = process.readAllStandardOutput();
#ifdef Q_OS_WIN
    const QByteArray lineEnd = QByteArrayLiteral("\r\n");
#else
    const QByteArray lineEnd = QByteArrayLiteral("\n");
#endif
    QVERIFY(printed.endsWith(lineEnd));
    printed.chop(lineEnd.size());
    const QString report = QTextCodec::codecForLocale()->toUnicode(printed);
    QCOMPARE(controlsOf(report), QString());
    const QByteArray utf8Form = report.toUtf8();
    const QJsonArray devices =
        QJsonDocument::fromJson(utf8Form).object().value(QStringLiteral("devices")).toArray();
    int found = 0;
    for (const QJsonValue &device : devices) {
        const QString id = device.toObject().value(QStringLiteral("id")).toString();
        const QString name = device.toObject().value(QStringLiteral("displayName")).toString();
        if (id.startsWith(QLatin1String("node"))) {
            QVERIFY(!name.isEmpty() && id.endsWith(name));
            ++found;
        }
    }
    QCOMPARE(found, readable);
}

QTEST_GUILESS_MAIN(NetworkTextTest)
#include "network_text_test.moc"
