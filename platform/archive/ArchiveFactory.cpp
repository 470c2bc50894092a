/*
 * Turns open and create requests into operations whose work is only stored here and runs once the
 * operation is started. Missing inputs are refused at once, on the caller's thread, while failures
 * of the run itself stay in the operation. A run goes to the in-process engine or to the worker,
 * as EngineWorker::InProcess() says, and its standard exceptions leave as ArchiveException unless
 * they report cancellation. Questions about formats are answered from the table behind
 * ArchiveFormats(), so the lists, the write options and the writable test agree.
 */
#include "platform/archive/ArchiveFactory.h"

#include <algorithm>

#include "platform/archive/ArchiveException.h"
#include "platform/archive/ArchiveFormats.h"
#include "platform/archive/EngineWorker.h"
#include "platform/archive/detail/InProcessEngine.h"
#include "platform/archive/detail/PathRules.h"
#include "platform/archive/worker/ArchiveAccess.h"
#include "platform/archive/worker/WorkerClient.h"

namespace tarvolin::platform::archive {

namespace {

std::shared_ptr<OpenArchiveOperation> MakeOpen(std::vector<std::shared_ptr<IArchiveInput>> inputs,
                                               std::shared_ptr<ArchivePasswordCallback> callback,
                                               std::string fileType = {}) {
  return OpenArchiveOperation::Create([inputs = std::move(inputs), callback = std::move(callback),
                                       fileType = std::move(fileType)](ArchiveOperation& op) {
    // Cleared before anything can fail, so a callback used for an earlier run does not still show
    // that run's failure.
    if (callback) callback->SetLastExceptionErrorCode(ArchiveError::NONE);
    try {
      if (!EngineWorker::InProcess()) return worker::OpenInWorker(op, inputs, callback, fileType);
      return detail::ListInProcess(op, inputs, callback, fileType);
    } catch (const ArchiveException& e) {
      if (callback) callback->SetLastExceptionErrorCode(e.Code());
      throw;
    } catch (const OperationCanceledException&) {
      // ArchiveOperation::Run() ends as Canceled only for this type; wrapped as an
      // ArchiveException it would end as Error. The callback's code stays NONE.
      throw;
    } catch (const std::exception& e) {
      if (callback) callback->SetLastExceptionErrorCode(ArchiveError::FAILED);
      // Only the message survives: the HRESULT becomes hresult::Fail, whatever the caught
      // exception stood for.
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
  // The rank decides first, because names alone would put "a.part10.rar" before "a.part2.rar".
  // Names break ties between equal ranks, and parts with equal names too keep the order they were
  // given in.
  std::stable_sort(parts.begin(), parts.end(), [](const ArchivePartInput& x, const ArchivePartInput& y) {
    auto rx = detail::VolumeRank(x.Name), ry = detail::VolumeRank(y.Name);
    return rx != ry ? rx < ry : x.Name < y.Name;
  });
  return parts;
}

const std::vector<std::string>& ArchiveFactory::ReadExtensions() {
  static const std::vector<std::string> extensions = [] {
    std::vector<std::string> opened;
    // Keeps the table's order and leaves out ".tar.zst" and ".tar.Z", so 16 rows give 14
    // extensions.
    for (const auto& format : ArchiveFormats())
      if (format.Opens) opened.emplace_back(format.Extension);
    return opened;
  }();
  return extensions;
}

const std::vector<std::string>& ArchiveFactory::WriteExtensions() {
  static const std::vector<std::string> extensions = [] {
    std::vector<std::string> written;
    // Sorted by Place, not by row: the list begins ".zip", ".gz", ".bz2", though ".iso" is the
    // table's second row.
    for (const auto* format : WrittenArchiveFormats()) written.emplace_back(format->Extension);
    return written;
  }();
  return extensions;
}

bool ArchiveFactory::IsWritable(const std::string& extension) {
  // The match is exact: "zip" or ".ZIP" finds no row and gives false. ".rar" has a row, but its
  // Place of 0 gives false as well.
  const auto* format = FindArchiveFormat(extension);
  return format != nullptr && format->Writes();
}

WriteOptions ArchiveFactory::CreateWriteOptions(const std::string& extension) {
  if (!IsWritable(extension)) throw NotSupportedException("The format " + extension + " cannot be written.");
  WriteOptions options(extension);
  // The row can be dereferenced unchecked because IsWritable() has just found it.
  if (FindArchiveFormat(extension)->Holds == Container::Zip) {
    options.Options()["encrypting"] =
        std::make_shared<OptionEnum>(std::vector<std::string>{"None", "ZipCrypt", "AES128", "AES256"}, "None");
    options.Options()["compression"] = std::make_shared<OptionEnum>(std::vector<std::string>{"Deflate", "Store"}, "Deflate");
  }
  return options;
}

bool ArchiveFactory::SupportsEncryption(const std::string& extension) {
  // Tested first because CreateWriteOptions() throws for a format that is not written; here such a
  // format simply gives false.
  return IsWritable(extension) && CreateWriteOptions(extension).SupportsEncryption();
}

std::shared_ptr<ArchiveOperation> ArchiveFactory::CreateArchive(std::vector<std::filesystem::path> items,
                                                                std::filesystem::path saveFile, WriteOptions options,
                                                                std::shared_ptr<ExtensionCountMap> extensionCounts,
                                                                std::shared_ptr<std::filesystem::path> placedAs) {
  // The work owns shares of the two result objects, so the raw pointers passed on below stay valid
  // for the whole run even if the caller lets go. Either may be null.
  return ArchiveOperation::Create([items = std::move(items), saveFile = std::move(saveFile), options = std::move(options),
                                   counts = std::move(extensionCounts), placedAs = std::move(placedAs)](ArchiveOperation& op) {
    try {
      if (EngineWorker::InProcess())
        detail::PackInProcess(op, items, saveFile, options, counts.get(), placedAs.get());
      else
        worker::PackInWorker(op, items, saveFile, options, counts.get(), placedAs.get());
    } catch (const ArchiveException&) {
      // Passed on untouched so that its own HRESULT, such as the one for a full disk, reaches
      // ErrorCode().
      throw;
    } catch (const OperationCanceledException&) {
      throw;
    } catch (const std::exception& e) {
      throw ArchiveException::Failed(e.what());
    }
  });
}

}  // namespace tarvolin::platform::archive
