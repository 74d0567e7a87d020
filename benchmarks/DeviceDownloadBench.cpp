// Download of the newest stored 2500-byte test from the device emulator, its bytes paced at
// 19200 baud; the counters set the time against the line time of the bytes exchanged.
#ifdef PULSAVO_DEVICE_EMULATOR
#include "common/DeviceEmulator.h"
#include "device/SerComm.h"
#include "device/StoredTestDownload.h"
#include "device/TestHost.h"

#include <QElapsedTimer>
#include <benchmark/benchmark.h>

static void BM_DownloadStoredTest2500Paced(benchmark::State &state)
{
    TDeviceEmulator emulator;
    TEmuRecord record;
    record.testId = 7;
    record.testType = 2;
    record.sampleCount = 100;
    for (int i = 0; i < 100; ++i)
        record.samples[i].vo2 = uint16_t(1000 + i);
    emulator.StoreTests({record}, 2500, 100000, 65, 0);
    emulator.SetPacing(true);
    TTestHost host;
    TSerialCommunications link;
    link.SetHost(&host);
    TStoredTestDownload download(link, host);
    if (link.OpenPort(emulator.SlavePath(), 19200) != 1) {
        state.SkipWithError("cannot open the emulator's port");
        return;
    }
    double seconds = 0.0, wireSeconds = 0.0;
    for (auto _ : state) {
        host.test.Clear();
        host.test.RZVer = QStringLiteral("3.03.00");
        emulator.ClearReceived();
        QElapsedTimer timer;
        timer.start();
        if (download.LoadDownloadedTest(0) != 1)
            state.SkipWithError("download failed");
        seconds += timer.nsecsElapsed() * 1e-9;
        wireSeconds += double(emulator.BytesIn() + emulator.BytesOut()) * 10.0 / 19200.0;
    }
    state.counters["line_s"] = wireSeconds / double(state.iterations());
    state.counters["time_s"] = seconds / double(state.iterations());
    state.counters["vs_line"] = seconds / wireSeconds;
}
BENCHMARK(BM_DownloadStoredTest2500Paced)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
#endif
