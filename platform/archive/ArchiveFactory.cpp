#include "platform/archive/ArchiveFactory.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>

#include "platform/archive/ArchiveException.h"
#include "platform/archive/EngineWorker.h"
#include "platform/archive/detail/Packer.h"
#include "platform/archive/detail/PathRules.h"
#include "platform/archive/detail/Reader.h"
#include "platform/archive/detail/ThreadUtf8Locale.h"
#include "platform/archive/worker/ArchiveAccess.h"
#include "platform/archive/worker/WorkerClient.h"

namespace tarvolin::platform::archive {

namespace {

std::shared_ptr<Archive> ListArchive(ArchiveOperation& op, const std::vector<std::shared_ptr<IArchiveInput>>& inputs,
                                     const std::shared_ptr<ArchivePasswordCallback>& callback,
                                     const std::string& fileType) {
  ArchiveEntryList entries;
  worker::ListEntries(op, inputs, callback, fileType, nullptr, [&](const worker::ListedEntry& listed) {
    entries.Add(listed.path, listed.name, listed.isDir, listed.size);
    op.ReportProgress({ArchiveEntry(std::string(listed.path), std::string(listed.name), listed.isDir, listed.size),
                       Rational::Of(entries.size(), 0), Rational::Of(listed.position, listed.total)});
  });
  entries.ShrinkToFit();  // kept as long as the archive is open
  return std::make_shared<Archive>(inputs, callback, std::move(entries), fileType);
}

std::shared_ptr<OpenArchiveOperation> MakeOpen(std::vector<std::shared_ptr<IArchiveInput>> inputs,
                                               std::shared_ptr<ArchivePasswordCallback> callback,
                                               std::string fileType = {}) {
  return OpenArchiveOperation::Create([inputs = std::move(inputs), callback = std::move(callback),
                                       fileType = std::move(fileType)](ArchiveOperation& op) {
    if (callback) callback->SetLastExceptionErrorCode(ArchiveError::NONE);
    try {
      if (!EngineWorker::InProcess()) return worker::OpenInWorker(op, inputs, callback, fileType);
      return ListArchive(op, inputs, callback, fileType);
    } catch (const ArchiveException& e) {
      if (callback) callback->SetLastExceptionErrorCode(e.Code());
      throw;
    } catch (const OperationCanceledException&) {
      throw;
    } catch (const std::exception& e) {
      if (callback) callback->SetLastExceptionErrorCode(ArchiveError::FAILED);
      throw ArchiveException::Failed(e.what());
    }
  });
}

}  // namespace

std::shared_ptr<OpenArchiveOperation> ArchiveFactory::OpenArchive(std::shared_ptr<IArchiveInput> input, std::string fileType,
                                                                  std::shared_ptr<ArchivePasswordCallback> callback) {
  if (!input) throw ArgumentNullException("input");
  return MakeOpen({std::move(input)}, std::move(callback), std::move(fileType));
}

std::shared_ptr<OpenArchiveOperation> ArchiveFactory::OpenArchive(std::vector<ArchivePartInput> parts,
                                                                  std::shared_ptr<ArchivePasswordCallback> callback) {
  if (parts.empty()) throw ArgumentException("No volume was given.", "parts");
  std::vector<std::shared_ptr<IArchiveInput>> inputs;
  for (auto& part : OrderVolumes(std::move(parts))) {
    if (!part.Stream) throw ArgumentNullException("parts");
    inputs.push_back(std::move(part.Stream));
  }
  return MakeOpen(std::move(inputs), std::move(callback));
}

std::vector<ArchivePartInput> ArchiveFactory::OrderVolumes(std::vector<ArchivePartInput> parts) {
  std::stable_sort(parts.begin(), parts.end(), [](const ArchivePartInput& x, const ArchivePartInput& y) {
    auto rx = detail::VolumeRank(x.Name), ry = detail::VolumeRank(y.Name);
    return rx != ry ? rx < ry : x.Name < y.Name;
  });
  return parts;
}

const std::vector<std::string>& ArchiveFactory::ReadExtensions() {
  static const std::vector<std::string> extensions{".zip", ".iso", ".gz",  ".7z",   ".xz",  ".lzma", ".bz2",
                                                   ".lzip", ".lzop", ".lz4", ".cpio", ".ar", ".mtree", ".rar"};
  return extensions;
}

const std::vector<std::string>& ArchiveFactory::WriteExtensions() {
  static const std::vector<std::string> extensions{".zip", ".gz", ".bz2", ".7z",  ".xz",   ".iso",
                                                   ".lzma", ".cpio", ".ar", ".lzip", ".lzop", ".lz4"};
  return extensions;
}

WriteOptions ArchiveFactory::CreateWriteOptions(const std::string& extension) {
  if (!detail::IsWritableFormat(extension)) throw NotSupportedException("The format " + extension + " cannot be written.");
  WriteOptions options(extension);
  if (extension == ".zip") {
    options.Options()["encrypting"] =
        std::make_shared<OptionEnum>(std::vector<std::string>{"None", "ZipCrypt", "AES128", "AES256"}, "None");
    options.Options()["compression"] = std::make_shared<OptionEnum>(std::vector<std::string>{"Deflate", "Store"}, "Deflate");
  }
  return options;
}

bool ArchiveFactory::SupportsEncryption(const std::string& extension) {
  return detail::IsWritableFormat(extension) && CreateWriteOptions(extension).SupportsEncryption();
}

std::shared_ptr<ArchiveOperation> ArchiveFactory::CreateArchive(std::vector<std::filesystem::path> items,
                                                                std::filesystem::path saveFile, WriteOptions options,
                                                                std::shared_ptr<ExtensionCountMap> extensionCounts) {
  return ArchiveOperation::Create([items = std::move(items), saveFile = std::move(saveFile),
                                   options = std::move(options), counts = std::move(extensionCounts)](ArchiveOperation& op) {
    try {
      if (EngineWorker::InProcess())
        detail::Pack(op, items, saveFile, options, counts.get());
      else
        worker::PackInWorker(op, items, saveFile, options, counts.get());
    } catch (const ArchiveException&) {
      throw;
    } catch (const OperationCanceledException&) {
      throw;
    } catch (const std::exception& e) {
      throw ArchiveException::Failed(e.what());
    }
  });
}

bool worker::ListEntries(ArchiveOperation& op, const std::vector<std::shared_ptr<IArchiveInput>>& inputs,
                         const std::shared_ptr<ArchivePasswordCallback>& callback, const std::string& fileType,
                         detail::DecodedCopy* copy, const std::function<void(const ListedEntry&)>& onEntry) {
  detail::ThreadUtf8Locale utf8;
  detail::PasswordSession passwords{callback.get(), op.Token()};
  detail::Reader reader(inputs, &passwords, {detail::ReadsAsManifest(inputs.front()->Name(), fileType), false, copy});
  struct ::archive* a = reader.Handle();
  std::uint64_t listed = 0;
  std::string rawName;
  struct ::archive_entry* header = nullptr;
  for (;;) {
    op.ThrowIfCanceled();
    int r = archive_read_next_header(a, &header);
    if (r == ARCHIVE_EOF) break;
    // An entry libarchive only warns about is kept. One whose header failed is damage the listing would
    // otherwise hide until the unpack; only an encrypted entry (a ZIP link whose target is encrypted)
    // is listed anyway, so that the unpack can refuse it by name.
    bool encryptedEntry = r == ARCHIVE_FAILED && header != nullptr && archive_entry_is_encrypted(header);
    if (r == ARCHIVE_FATAL || (r == ARCHIVE_FAILED && !encryptedEntry)) {
      op.ThrowIfCanceled();
      if (passwords.refused) throw ArchiveException::MissingPassword();
      if (passwords.given) throw ArchiveException::BadPassword();
      if (reader.FailedOnUnreadableEncryption()) throw ArchiveException::UnreadableEncryption();
      throw ArchiveException::Failed("The archive is damaged or cannot be read: " + reader.ErrorText());
    }
    if (reader.IsPlainFile()) throw ArchiveException::Failed("The file is not an archive.");
    std::string_view path;
    std::string normalized;
    if (archive_format(a) == ARCHIVE_FORMAT_RAW) {
      if (rawName.empty()) rawName = detail::RawEntryName(inputs.front()->Name(), fileType);
      path = rawName;
    } else {
      normalized = detail::NormalizePath(detail::EntryPathUtf8(header));
      path = normalized;
    }
    if (path.empty()) continue;
    bool isDir = archive_entry_filetype(header) == AE_IFDIR;
    std::uint64_t size = archive_entry_size_is_set(header) && !isDir ? static_cast<std::uint64_t>(archive_entry_size(header)) : 0;
    ++listed;
    std::uint64_t total = reader.TotalSize();
    onEntry({path, path.substr(path.rfind('/') + 1), isDir, size, std::min(reader.Position(), total), total});
  }
  if (listed == 0 && reader.IsPlainFile()) throw ArchiveException::Failed("The file is not an archive.");
  return reader.FinishCopy([&op] { op.ThrowIfCanceled(); });
}

}  // namespace tarvolin::platform::archive
