#include "platform/AppendOnlyFile.h"

#include "Win32.h"

// Each record is written with its own WriteFile: once the call returns, the record is in the
// system's cache and outlives a crash of the program, which is the promise this file makes. The
// reserve and the mapped window of other hosts are not needed for it here.

TAppendOnlyFile::~TAppendOnlyFile()
{
    Close();
}

bool TAppendOnlyFile::Create(const QString& path, int* error)
{
    Close();
    // CREATE_NEW never takes a name that is there, a link included.
    const HANDLE file
        = CreateFileW(Win32::WidePath(path).c_str(), GENERIC_WRITE | SYNCHRONIZE, FILE_SHARE_READ,
            nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        if (error) {
            const DWORD code = GetLastError();
            *error
                = int(code == ERROR_ALREADY_EXISTS ? ERROR_FILE_EXISTS : Win32::NormalError(code));
        }
        return false;
    }
    fFd = Win32::DescriptorOf(file);
    if (fFd < 0) {
        if (error)
            *error = ERROR_TOO_MANY_OPEN_FILES;
        return false;
    }
    fMapping = false;
    fLength = 0;
    return true;
}

bool TAppendOnlyFile::Append(QByteArrayView bytes, int* error)
{
    if (fFd < 0) {
        if (error)
            *error = ERROR_INVALID_HANDLE;
        return false;
    }
    const HANDLE file = Win32::HandleOf(fFd);
    for (qsizetype done = 0; done < bytes.size();) {
        DWORD put = 0;
        const DWORD chunk = DWORD(std::min<qsizetype>(bytes.size() - done, 1 << 30));
        if (!WriteFile(file, bytes.data() + done, chunk, &put, nullptr)) {
            if (error)
                *error = int(GetLastError());
            return false;
        }
        done += put;
        fLength += put;
    }
    return true;
}

bool TAppendOnlyFile::Reserve(qint64, int*)
{
    return true;
}

bool TAppendOnlyFile::Close(int*)
{
    // Nothing is reserved beyond what was appended, so there is nothing to trim.
    Win32::CloseDescriptor(fFd);
    fFd = -1;
    return true;
}
