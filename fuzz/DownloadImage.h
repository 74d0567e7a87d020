#pragma once

// The download fuzzer's input: a control block, then device memory.
//
//   0      bits 0-1 entry (0 load the newest-but-n, 1 Retrieve Test, 2 Retrieve All Tests,
//          3 the end of a live test), bit 2 a test is open, bits 3-5 reply shape (0 as asked,
//          1 every third reply for another address, 2 every third one byte short, 3 noise
//          before each reply, 4 each reply in pieces of three bytes)
//   1      records back / record chosen in the dialog
//   2      overwrite answers, two bits each
//   3      fault pattern: bits 0-2 silence every (n+1)th answer (0 none), bits 3-4 NAK,
//          bits 5-7 corrupt checksums, by the same rule
//   4..8   version reply payload (major, minor, patch, type letters)
//   9      version reply length: 0 the whole payload, otherwise that many payload bytes
//   10..25 ring header (addresses 65000..65015)
//   26..35 serial number text (addresses 70..79)
//   36..37 newest test ID (address 150)
//   38..   record memory: address a reads byte (a - ring base) modulo its size

#include <QByteArray>
#include <cstddef>
#include <cstdint>

struct TDownloadImage {
    enum Entry { Load, Retrieve, RetrieveAll, EndOfTest };
    enum Shape { AsAsked, OtherAddress, ShortData, Noise, Pieces };
    static constexpr int ControlSize = 38;
    static constexpr uint32_t HeaderAddress = 65000;
    static constexpr int HeaderSize = 16;

    Entry entry = Load;
    Shape shape = AsAsked;
    bool testLoaded = false;
    int selectedRecord = 0;
    uint8_t overwriteAnswers = 0;
    uint8_t faults = 0;
    QByteArray versionPayload;
    QByteArray header, serial, topId, records;

    TDownloadImage(const uint8_t *data, size_t size)
    {
        const QByteArray in = QByteArray(reinterpret_cast<const char *>(data), qsizetype(size))
                              + (size < size_t(ControlSize) ? QByteArray(ControlSize - qsizetype(size), '\0') : QByteArray());
        const uint8_t *c = reinterpret_cast<const uint8_t *>(in.constData());
        entry = Entry(c[0] & 3);
        testLoaded = (c[0] & 4) != 0;
        shape = Shape(((c[0] >> 3) & 7) % 5);
        selectedRecord = int(int8_t(c[1]));
        overwriteAnswers = c[2];
        faults = c[3];
        versionPayload = in.mid(4, 5);
        if (c[9] != 0)
            versionPayload = versionPayload.left(c[9] % 6);
        header = in.mid(10, HeaderSize);
        serial = in.mid(26, 10);
        topId = in.mid(36, 2);
        records = in.mid(ControlSize);
    }

    bool Silent(int n) const { return Every(faults & 7, n); }
    bool Nak(int n) const { return Every((faults >> 3) & 3, n); }
    bool Corrupt(int n) const { return Every(faults >> 5, n); }

    uint8_t ByteAt(uint32_t address) const
    {
        if (address >= HeaderAddress && address < HeaderAddress + HeaderSize)
            return uint8_t(header[address - HeaderAddress]);
        if (address >= 70 && address < 80)
            return uint8_t(serial[address - 70]);
        if (address >= 150 && address < 152)
            return uint8_t(topId[address - 150]);
        if (records.isEmpty())
            return 0;
        const uint32_t base = (uint32_t(uint8_t(header[0])) << 24) | (uint32_t(uint8_t(header[1])) << 16)
                              | (uint32_t(uint8_t(header[2])) << 8) | uint8_t(header[3]);
        return uint8_t(records[qsizetype(((address - base) & 0xFFFFFF) % uint32_t(records.size()))]);
    }

    // The payload of a memory reply: the address and count asked for, then the bytes.
    QByteArray MemoryReply(uint32_t address, int count) const
    {
        QByteArray p;
        p.append(char((address >> 16) & 0xFF));
        p.append(char((address >> 8) & 0xFF));
        p.append(char(address & 0xFF));
        p.append(char(count));
        for (int i = 0; i < count; ++i)
            p.append(char(ByteAt(address + uint32_t(i))));
        return p;
    }

private:
    static bool Every(int rule, int n) { return rule != 0 && n % (rule + 1) == 0; }
};

// Writes an image: control block, then memory laid out so that records placed at
// ring base + offset read back at those addresses.
inline QByteArray BuildDownloadImage(uint8_t entry, uint8_t recordsBack, const QByteArray &version,
                                     const QByteArray &header16, const QByteArray &serial10, uint16_t topId,
                                     const QByteArray &records)
{
    QByteArray b;
    b.append(char(entry));
    b.append(char(recordsBack));
    b.append(char(0x55));   // answer Yes to every overwrite question
    b.append(char(0));
    b.append(version.leftJustified(5, '\0', true));
    b.append(char(0));
    b.append(header16.leftJustified(16, '\0', true));
    b.append(serial10.leftJustified(10, ' ', true));
    b.append(char(topId >> 8));
    b.append(char(topId & 0xFF));
    b.append(records);
    return b;
}
