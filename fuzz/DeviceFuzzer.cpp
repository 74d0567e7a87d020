// Arbitrary bytes into the device frame parser and both stored-record decoders.
#include "FuzzSupport.h"
#include "device/Extractdata30200.h"
#include "device/Extractdata30300.h"
#include "device/SerComm.h"
#include "device/TestHost.h"
#include "platform/serial/SerialPort.h"

#include <cstring>

namespace {

// The bytes arrive in pieces as from a port; what the link writes is dropped.
class TFuzzTransport : public TSerialTransport
{
public:
    int Open(const QString &, int) override { return OpenOk; }
    void Close() override {}
    bool IsOpen() const override { return true; }
    QString PortName() const override { return QStringLiteral("fuzz"); }
    void FlushBuffers() override {}
    void Write(const QByteArray &) override {}
    qint64 OutputBufferUsed() override { return 0; }
    void DrainOutput(int) override {}
    QByteArray ReadAll() override
    {
        const QByteArray b = pending;
        pending.clear();
        return b;
    }
    QByteArray pending;
};

// Waits end at once so a fuzz run never sleeps.
class TNoWaitClock : public TLinkClock
{
public:
    bool WaitFor(int, const std::function<bool()> &done) override { return done(); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzApp();
    TFuzzTransport transport;
    TNoWaitClock clock;
    TTestHost host;
    host.running = size > 0 && (data[0] & 1);
    host.loadDownloadedTest = [](int) { return 0; };
    TSerialCommunications link(&transport);
    link.SetHost(&host);
    link.SetClock(&clock);

    // The first byte sets the piece size, so frames are split every way.
    const size_t piece = size > 0 ? (data[0] % 64) + 1 : 1;
    for (size_t offset = 1; offset < size; offset += piece) {
        transport.pending = QByteArray(reinterpret_cast<const char *>(data + offset), int(std::min(piece, size - offset)));
        link.Comm1TriggerAvail();
    }
    QCoreApplication::processEvents();

    uint8_t record[2500];
    std::memset(record, 0, sizeof record);
    std::memcpy(record, data, std::min(size, sizeof record));
    TPatientInformation test;
    DecodeTest30200(record, test);
    DecodeTest30300(record, test);
    return 0;
}
