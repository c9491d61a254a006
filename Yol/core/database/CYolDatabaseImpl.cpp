#include "CYolDatabaseImpl.h"

#include "CEventArg.h"
#include "CServicesManager.h"
#include "CYolFile.h"
#include "CYolPath.h"
#include "YolGuids.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <utility>

namespace Database {

CYolString CYolDatabaseImpl::DefaultPath() { return CYolPath::DataDir() + u"settings.yol"; }

CYolDatabaseImpl::CYolDatabaseImpl(Services::CServicesManager* servicesManager, const CYolString& filePath)
    : manager(servicesManager), path(filePath) {
    if (manager != nullptr) {
        serviceKey = manager->RegisterService(DatabaseGuid, static_cast<CYolDatabase*>(this));
        saveFailedKey = manager->RegisterEvent(DatabaseGuid, DatabaseEvent::SaveFailed);
    }
    LoadFile();
}

CYolDatabaseImpl::~CYolDatabaseImpl() {
    retry.Stop();
    // Save reports its failures by its result; teardown has nobody to tell.
    if (Unsaved())
        Save();
    if (manager != nullptr && saveFailedKey != 0)
        manager->UnregisterEvent(saveFailedKey);
    if (manager != nullptr && serviceKey != 0)
        manager->UnregisterService(serviceKey);
}

bool CYolDatabaseImpl::Unsaved() const {
    CYolCriticalSection::Guard guard(lock);
    return generation != savedGeneration;
}

void CYolDatabaseImpl::LoadFile() {
    // Copies a killed save left behind hold the passwords too.
    CYolFile::RemoveStaleCopies(path);
    LoadResult result;
    std::vector<unsigned char> bytes;
    int error = 0;
    CYolFile::Status status;
    try {
        status = CYolFile::ReadWhole(path, bytes, kMaxFileBytes, &error);
        if (status == CYolFile::Opened)
            result = LoadFromBytes(bytes.data(), bytes.size());
    } catch (const std::bad_alloc&) {
        status = CYolFile::Unreadable;
        error = ENOMEM;
    }
    result.fileStatus = status;
    result.fileFound = status != CYolFile::Missing;
    if (status != CYolFile::Opened && status != CYolFile::Missing) {
        result.readFailed = true;
        result.error = error;
    }
    CYolCriticalSection::Guard guard(lock);
    loadResult = result;
    if (result.readFailed)
        std::fprintf(stderr, "Yol: %s\n", SaveBlockedReason().ToUtf8().c_str());
}

bool CYolDatabaseImpl::SaveFileOf(CYolDatabase* database, SaveFor whom) {
    auto* file = dynamic_cast<CYolDatabaseImpl*>(database);
    return file == nullptr || file->Save(whom);
}

CYolString CYolDatabaseImpl::LastSaveFailure() const {
    CYolCriticalSection::Guard guard(lock);
    return lastFailure;
}

void CYolDatabaseImpl::TellSaveFailed(SaveFor whom, const CYolString& why) {
    {
        CYolCriticalSection::Guard guard(lock);
        lastFailure = why;
    }
    if (failureTold && whom != SaveFor::User)
        return;
    if (choicesOpen > 0) {
        heldFailure = why;
        return;
    }
    Broadcast(why);
}

void CYolDatabaseImpl::Broadcast(const CYolString& why) {
    failureTold = true;
    if (manager != nullptr && saveFailedKey != 0)
        manager->BroadcastEvent(saveFailedKey, new Services::CEventArg_Data<CYolString>(path),
                                new Services::CEventArg_Data<CYolString>(why), false);
}

CYolDatabaseImpl::OneChoice::OneChoice(CYolDatabase* database) : file(dynamic_cast<CYolDatabaseImpl*>(database)) {
    if (file == nullptr)
        return;
    std::lock_guard<std::mutex> saving(file->saveLock);
    ++file->choicesOpen;
}

CYolDatabaseImpl::OneChoice::~OneChoice() {
    if (file == nullptr)
        return;
    std::lock_guard<std::mutex> saving(file->saveLock);
    if (--file->choicesOpen > 0 || file->heldFailure.IsEmpty())
        return;
    file->Broadcast(file->heldFailure);
    file->heldFailure = CYolString();
}

CYolString CYolDatabaseImpl::SaveBlockedReason() const {
    CYolCriticalSection::Guard guard(lock);
    if (!loadResult.readFailed)
        return CYolString();
    const char* why = loadResult.fileStatus == CYolFile::Busy ? "is held by another program"
                                                              : std::strerror(loadResult.error);
    return CYolString::FromUtf8("the settings file " + path.ToUtf8() + " could not be read (" + why +
                                "); settings changed in this session will not be saved, so that the stored ones "
                                "are not lost.");
}

LoadResult CYolDatabaseImpl::GetLoadResult() const {
    CYolCriticalSection::Guard guard(lock);
    return loadResult;
}

LoadResult CYolDatabaseImpl::LoadFromBytes(const unsigned char* bytes, size_t size) {
    SectionMap fresh;
    LoadResult result = Parse(bytes, size, fresh);
    CYolCriticalSection::Guard guard(lock);
    sections = std::move(fresh);
    savedGeneration = generation;
    loadResult = result;
    return result;
}

LoadResult CYolDatabaseImpl::Parse(const unsigned char* bytes, size_t size, SectionMap& into) {
    LoadResult result;
    result.bytesRead = size;
    uint64_t pos = 0;
    while (pos < size) {
        CYolString name;
        unsigned long dataLength = 0;
        unsigned long head = CRecord::UnpackHeader(bytes + pos, size - pos, name, dataLength);
        // A section the file does not hold whole ends the load: its length
        // can no longer be trusted to find the next one.
        if (head == 0 || size - pos - head < dataLength) {
            result.bytesSkipped = size - pos;
            break;
        }
        const unsigned char* data = bytes + pos + head;
        pos += head + dataLength;
        ++result.sections;
        if (!CRecord::IsValidName(name)) {
            ++result.unstorableNames;
            continue;
        }

        // A later section of the same name adds the records the first did
        // not have; one whose data is broken adds nothing.
        Section* section = into.Insert(name, Section{name, RecordMap()}).first;
        if (section->records.IsEmpty()) {
            ParseSection(data, dataLength, section->records, result);
            continue;
        }
        RecordMap more;
        if (!ParseSection(data, dataLength, more, result))
            continue;
        for (auto [key, record] : more) {
            if (!section->records.Insert(key, std::move(record)).second) {
                ++result.duplicateRecords;
                --result.records;
            }
        }
    }
    return result;
}

bool CYolDatabaseImpl::ParseSection(const unsigned char* data, uint64_t size, RecordMap& records,
                                    LoadResult& result) {
    RecordMap parsed;
    unsigned int kept = 0;
    unsigned int duplicates = 0;
    unsigned int unstorable = 0;
    uint64_t pos = 0;
    while (pos < size) {
        CRecord record;
        unsigned long used = record.Unpack(data + pos, size - pos);
        if (used == 0) {
            ++result.emptiedSections;
            return false;
        }
        pos += used;
        if (!record.HasValidName()) {
            ++unstorable;
            continue;
        }
        CYolString key = record.GetName();
        if (parsed.Insert(std::move(key), std::move(record)).second)
            ++kept;
        else
            ++duplicates;
    }
    records = std::move(parsed);
    result.records += kept;
    result.duplicateRecords += duplicates;
    result.unstorableNames += unstorable;
    return true;
}

bool CYolDatabaseImpl::SaveToBytes(std::vector<unsigned char>& out) const {
    out.clear();
    CYolCriticalSection::Guard guard(lock);

    // Sizes first, so the file is built in one allocation.
    std::vector<uint64_t> dataLengths;
    dataLengths.reserve(sections.Count());
    uint64_t total = 0;
    for (auto [name, section] : sections) {
        uint64_t dataLength = 0;
        for (auto [key, record] : section.records)
            dataLength += record.GetPackedSize();
        if (dataLength > CRecord::kMaxDataBytes)
            return false;
        dataLengths.push_back(dataLength);
        total += CRecord::Utf8Length(name) + 5 + dataLength;
    }

    out.resize(total);
    unsigned char* p = out.data();
    unsigned char* end = p + total;
    size_t index = 0;
    for (auto [name, section] : sections) {
        unsigned long n = CRecord::PackHeader(name, dataLengths[index++], p, end - p);
        for (auto [key, record] : section.records) {
            if (n == 0)
                break;
            p += n;
            n = record.Pack(p, end - p);
        }
        // Every name in the map was checked on its way in; a record that
        // still will not pack must not leave a gap in the file.
        if (n == 0) {
            out.clear();
            return false;
        }
        p += n;
    }
    return true;
}

uint64_t CYolDatabaseImpl::SavesEnded() const {
    std::lock_guard<std::mutex> guard(endedLock);
    return savesEnded;
}

bool CYolDatabaseImpl::WaitForSaveAfter(uint64_t seen, std::chrono::milliseconds limit) const {
    std::unique_lock<std::mutex> guard(endedLock);
    return endedSignal.wait_for(guard, limit, [&] { return savesEnded > seen; });
}

bool CYolDatabaseImpl::Save(SaveFor whom) {
    std::lock_guard<std::mutex> saving(saveLock);
    // Counted however the save ends, once its outcome is on disk or known.
    struct Ended {
        CYolDatabaseImpl& db;
        ~Ended() {
            {
                std::lock_guard<std::mutex> guard(db.endedLock);
                ++db.savesEnded;
            }
            db.endedSignal.notify_all();
        }
    } ended{*this};
    std::vector<unsigned char> bytes;
    uint64_t snapshot = 0;
    // Why nothing can be written; told once the lock is let go.
    std::string cannot;
    try {
        CYolCriticalSection::Guard guard(lock);
        if (loadResult.readFailed) {
            std::fprintf(stderr, "Yol: %s\n", SaveBlockedReason().ToUtf8().c_str());
            cannot = std::string("it could not be read when Yol started (") +
                     (loadResult.fileStatus == CYolFile::Busy ? "another program held it"
                                                              : std::strerror(loadResult.error)) +
                     "), so it is not written over";
        } else if (sections.IsEmpty()) {
            return true;
        } else if (!SaveToBytes(bytes)) {
            cannot = std::strerror(EFBIG);
        }
        snapshot = generation;
    } catch (const std::bad_alloc&) {
        cannot = std::strerror(ENOMEM);
    }
    if (!cannot.empty()) {
        TellSaveFailed(whom, CYolString::FromUtf8(cannot));
        return false;
    }
    // The disk is slow: other threads go on reading and setting meanwhile.
    int error = 0;
    if (!CYolFile::WriteWholeFile(path, bytes.data(), bytes.size(), 0600, &error)) {
        TellSaveFailed(whom, CYolString::FromUtf8(std::strerror(error != 0 ? error : EIO)));
        retry.Later();
        return false;
    }
    failureTold = false;
    heldFailure = CYolString();
    retry.Cancel();
    CYolCriticalSection::Guard guard(lock);
    savedGeneration = snapshot;
    lastFailure = CYolString();
    return true;
}

template <typename Read>
bool CYolDatabaseImpl::ReadValue(const YOL_GUID& sectionId, const CYolString& key, Read&& read) {
    try {
        CYolString name = sectionId.GetString();
        CYolCriticalSection::Guard guard(lock);
        const Section* section = sections.Find(name);
        if (section == nullptr)
            return false;
        const CRecord* record = section->records.Find(key);
        if (record == nullptr)
            return false;
        return read(*record);
    } catch (const std::bad_alloc&) {
        // Readers assign their output last, so it is still untouched.
        return false;
    }
}

template <typename Write>
bool CYolDatabaseImpl::WriteValue(const YOL_GUID& sectionId, const CYolString& key, Write&& write) {
    if (!CRecord::IsValidName(key))
        return false;
    try {
        CYolString name = sectionId.GetString();
        CYolCriticalSection::Guard guard(lock);
        Section* section = sections.Find(name);
        if (section == nullptr)
            section = sections.Insert(name, Section{name, RecordMap()}).first;
        CRecord* record = section->records.Find(key);
        if (record == nullptr)
            record = section->records.Insert(key, CRecord(key, nullptr, 0)).first;
        // A new empty key counts as a change even when the write fails.
        ++generation;
        return write(*record);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool CYolDatabaseImpl::GetSize(const YOL_GUID& section, const CYolString& key, unsigned long& size) {
    return ReadValue(section, key, [&](const CRecord& record) {
        size = record.GetSize();
        return true;
    });
}

bool CYolDatabaseImpl::GetData(const YOL_GUID& section, const CYolString& key, void* buffer, unsigned long& size) {
    return ReadValue(section, key, [&](const CRecord& record) {
        bool fits = size >= record.GetSize();
        if (fits && record.GetSize() != 0)
            std::memcpy(buffer, record.GetData(), record.GetSize());
        size = record.GetSize();
        return fits;
    });
}

bool CYolDatabaseImpl::GetString(const YOL_GUID& section, const CYolString& key, CYolString& value) {
    return ReadValue(section, key, [&](const CRecord& record) {
        record.GetString(value);
        return true;
    });
}

bool CYolDatabaseImpl::GetDword(const YOL_GUID& section, const CYolString& key, unsigned long& value) {
    return ReadValue(section, key, [&](const CRecord& record) {
        value = record.GetDword();
        return true;
    });
}

bool CYolDatabaseImpl::GetWord(const YOL_GUID& section, const CYolString& key, unsigned short& value) {
    return ReadValue(section, key, [&](const CRecord& record) {
        value = record.GetWord();
        return true;
    });
}

bool CYolDatabaseImpl::GetByte(const YOL_GUID& section, const CYolString& key, unsigned char& value) {
    return ReadValue(section, key, [&](const CRecord& record) {
        value = record.GetByte();
        return true;
    });
}

bool CYolDatabaseImpl::SetData(const YOL_GUID& section, const CYolString& key, const void* data,
                               const unsigned long& size) {
    if (size > CRecord::kMaxDataBytes)
        return false;
    return WriteValue(section, key, [&](CRecord& record) { return record.SetData(data, size); });
}

bool CYolDatabaseImpl::SetString(const YOL_GUID& section, const CYolString& key, const CYolString& value) {
    return WriteValue(section, key, [&](CRecord& record) {
        record.SetString(value);
        return true;
    });
}

bool CYolDatabaseImpl::SetDword(const YOL_GUID& section, const CYolString& key, const unsigned long& value) {
    return WriteValue(section, key, [&](CRecord& record) {
        record.SetDword(value);
        return true;
    });
}

bool CYolDatabaseImpl::SetWord(const YOL_GUID& section, const CYolString& key, const unsigned short& value) {
    return WriteValue(section, key, [&](CRecord& record) {
        record.SetWord(value);
        return true;
    });
}

bool CYolDatabaseImpl::SetByte(const YOL_GUID& section, const CYolString& key, const unsigned char& value) {
    return WriteValue(section, key, [&](CRecord& record) {
        record.SetByte(value);
        return true;
    });
}

}  // namespace Database
