// Arbitrary bytes into the three equipment reply parsers and the protocol file reader.
// The first byte chooses: 0 Lode, 1 ErgoSana, 2 treadmill, anything else a protocol file.
// For the drivers the next byte says how many bytes of command follow, then the reply bytes.
#include "device/Ergosanaergometercomm.h"
#include "device/Lodeergometercomm.h"
#include "device/Testprotocolunit.h"
#include "device/Trackmastertreadmillcomm.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

namespace {

QCoreApplication &App()
{
    static int argc = 1;
    static char name[] = "fuzz";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

void Drive(TExerciseDevice &driver, const QByteArray &input)
{
    const int n = input.isEmpty() ? 0 : uint8_t(input[0]) % 8;
    driver.LastCommand = input.mid(1, n);
    driver.ReceiveBytes(input.mid(1 + n));
    // The results are used as a reading would be.
    volatile float v = driver.ReplyValue;
    (void)v;
    if (driver.ReplyText.size() > TExerciseDevice::kMaxReplyBytes)
        __builtin_trap();
}

void ReadProtocol(const QByteArray &bytes)
{
    static const QString path = QDir::temp().filePath(QStringLiteral("fuzz-equipment-%1.ptcl")
                                                          .arg(QCoreApplication::applicationPid()));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    f.write(bytes);
    f.close();
    TTestProtocol p;
    if (!p.LoadProtocolFile(path))
        return;
    if (p.LevelCount < 0 || p.LevelCount > kMaxProtocolLevels)
        __builtin_trap();
    for (int level = 0; level < p.LevelCount; ++level) {
        p.CurrentLevelIndex = level;
        const int steps = p.Levels[level].StepCount;
        if (steps < 0 || steps > kMaxProtocolSteps)
            __builtin_trap();
        for (int step = -1; step <= steps; ++step) {
            for (int kind = 0; kind <= 5; ++kind) {
                p.ProtocolStepValue(step, kind);
                p.ProtocolStepText(step, kind, true);
            }
            p.StepSettingsText(step, true, true);
        }
    }
    p.MaxStepValue(0);
    // What is read writes back as a file that reads and writes the same.
    const QByteArray written = p.ProtocolFileBytes();
    TTestProtocol q;
    if (!p.SaveProtocolFile(path) || !q.LoadProtocolFile(path))
        __builtin_trap();
    if (q.ProtocolFileBytes() != written)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    App();
    if (size == 0)
        return 0;
    const QByteArray input(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    switch (data[0]) {
    case 0: {
        TLodeErgometer lode;
        Drive(lode, input);
        break;
    }
    case 1: {
        TErgoSanaErgometer ergo;
        Drive(ergo, input);
        break;
    }
    case 2: {
        TTrackmasterTreadmill treadmill;
        Drive(treadmill, input);
        break;
    }
    default:
        ReadProtocol(input);
        break;
    }
    return 0;
}
