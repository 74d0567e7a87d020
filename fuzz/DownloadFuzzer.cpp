// Arbitrary device memory behind the stored-record download: the ring header, the serial
// number, the version reply and the records are whatever the input says, and the download
// reads them through the real link, frame by frame, into both record decoders.
//
// Input layout (DownloadImage.h): a small control block, then the memory the device shows.
#include "DownloadImage.h"
#include "FuzzSupport.h"

#include "common/DeviceEmulator.h"
#include "common/MemoryTransport.h"
#include "device/SerComm.h"
#include "device/StoredTestDownload.h"
#include "device/TestHost.h"

#include <cstdlib>

namespace {

uint32_t Address(const QByteArray &frame)
{
    return (uint32_t(uint8_t(frame[4])) << 16) | (uint32_t(uint8_t(frame[5])) << 8) | uint8_t(frame[6]);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzApp();
    const TDownloadImage image(data, size);

    TMemoryTransport transport;
    transport.OpenMem();
    TFakeLinkClock clock;
    TTestHost host;
    TSerialCommunications link(&transport);
    link.SetHost(&host);
    link.SetClock(&clock);
    TStoredTestDownload download(link, host);
    host.loadDownloadedTest = [&](int n) { return download.LoadDownloadedTest(n); };
    host.selectedRecord = image.selectedRecord;
    host.loaded = image.testLoaded;
    for (int i = 0; i < 4; ++i)
        host.overwriteAnswers.append(TDeviceLinkHost::OverwriteAnswer((image.overwriteAnswers >> (2 * i)) & 3));

    int answered = 0;
    transport.responder = [&](const QByteArray &w) {
        if (w.size() < 6 || w[0] != ':')
            return;
        ++answered;
        if (image.Silent(answered))
            return;
        if (image.Nak(answered)) {
            transport.Inject(QByteArray(1, char(DeviceFrame::Nak)));
            return;
        }
        const bool third = answered % 3 == 0;
        QByteArray reply;
        if (w[2] == 'V') {
            reply = TDeviceEmulator::DeviceFrame('V', image.versionPayload);
        } else if (w[2] == 'r' && w.size() >= 11) {
            uint32_t address = Address(w);
            int count = uint8_t(w[7]);
            if (third && image.shape == TDownloadImage::OtherAddress)
                address += uint32_t(count);
            if (third && image.shape == TDownloadImage::ShortData && count > 0)
                --count;
            reply = TDeviceEmulator::DeviceFrame('r', image.MemoryReply(address, count));
        }
        if (image.Corrupt(answered) && !reply.isEmpty())
            reply[reply.size() - 2] = char(reply[reply.size() - 2] ^ 0x5A);
        QByteArray out = QByteArray(1, char(DeviceFrame::Ack)) + reply;
        if (image.shape == TDownloadImage::Noise)
            out.prepend(image.records.left(7));
        if (image.shape == TDownloadImage::Pieces) {
            for (qsizetype i = 0; i < out.size(); i += 3)
                transport.Inject(out.mid(i, 3));
        } else {
            transport.Inject(out);
        }
    };

    switch (image.entry) {
    case TDownloadImage::Load:
        host.test.RZVer = link.GetVersionText(true);
        download.LoadDownloadedTest(image.selectedRecord);
        break;
    case TDownloadImage::Retrieve:
        download.RetrieveTest();
        break;
    case TDownloadImage::RetrieveAll:
        download.RetrieveAllTests();
        break;
    case TDownloadImage::EndOfTest:
        // The device reports its test stored; the link downloads it and has it saved.
        host.running = true;
        host.test.RZVer = link.GetVersionText(true);
        transport.Inject(TDeviceEmulator::StatusFrame(6));
        for (int i = 0; i < 4; ++i)
            TFakeLinkClock::ProcessPending();
        break;
    }

    // Whatever the device held, a decoded test stays inside its own bounds.
    for (const TPatientInformation *t : {&host.test}) {
        if (t->TestRecord.Samples > kMaxSamples)
            std::abort();
    }
    for (const TPatientInformation &t : host.stored)
        if (t.TestRecord.Samples > kMaxSamples)
            std::abort();
    return 0;
}
