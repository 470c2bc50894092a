// The engine's entry points: opening an archive (one input, or the volumes of a multi-part archive),
// the write options of each write format, and creating an archive from files and folders. Every
// operation is handed out unstarted: attach the handlers, then Start(); the work runs on a worker thread.
//
// The formats read and written are those of the table in ArchiveFormats.h. An archive is recognised by
// content, with no reader enabled for a format outside that table; the mtree manifest reader only for
// an input named ".mtree" (or, where the name says nothing, opened as ".mtree"), since it takes almost
// any text for a list of entries. A compressed file that holds no tar is read as one entry named after
// the archive without its last extension. Only ".zip" can be written with a password
// (CreateWriteOptions(ext).SupportsEncryption()).
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/archive/Archive.h"
#include "platform/archive/ArchiveOperation.h"
#include "platform/archive/ArchivePasswordCallback.h"
#include "platform/archive/IArchiveInput.h"
#include "platform/archive/WriteOptions.h"

namespace tarvolin::platform::archive {

/// One volume of a multi-part archive: its bytes and its file name (which gives its place).
struct ArchivePartInput {
  std::shared_ptr<IArchiveInput> Stream;
  std::string Name;
};

class ArchiveFactory {
 public:
  /// Lists the archive; one Progress report per entry, and one each time the reading moves on by a
  /// thousandth of the archive, also inside a long entry (FileBytesProgress: the archive's bytes read
  /// of its size; Entry empty in those). Cancelling stops the reading at its next read. The format is recognised by content; `fileType`
  /// (".gz") names the one entry of a single compressed file: the input's name without that type when
  /// it ends in it (in any case), else the whole name; without a type, the name without its last
  /// extension. A null callback answers every password request with a refusal. An entry whose header
  /// fails (not just warns) fails the open as a damaged archive, unless it is only encrypted.
  static std::shared_ptr<OpenArchiveOperation> OpenArchive(std::shared_ptr<IArchiveInput> input, std::string fileType,
                                                           std::shared_ptr<ArchivePasswordCallback> callback);
  /// As above over the volumes, which are put in volume order by their names first.
  static std::shared_ptr<OpenArchiveOperation> OpenArchive(std::vector<ArchivePartInput> parts,
                                                           std::shared_ptr<ArchivePasswordCallback> callback);

  /// The options of a write format; throws NotSupportedException for a format the engine cannot write.
  static WriteOptions CreateWriteOptions(const std::string& extension);
  static bool SupportsEncryption(const std::string& extension);
  /// The fourteen types the application opens, in the order it lists them.
  static const std::vector<std::string>& ReadExtensions();
  /// The twelve formats written, in the packing page's order.
  static const std::vector<std::string>& WriteExtensions();

  /// Packs `items` (files and folders, each under its own name at the archive's root) into
  /// `saveFile`; fills `extensionCounts` with the packed files per extension when it completes. The
  /// archive appears under its name only complete and synced to disk, and never replaces anything:
  /// when the name is taken by then, it gets the next free one ("name (2).ext"), which `placedAs`
  /// (may be null) receives. ".xz" compresses on every core.
  static std::shared_ptr<ArchiveOperation> CreateArchive(std::vector<std::filesystem::path> items,
                                                         std::filesystem::path saveFile, WriteOptions options,
                                                         std::shared_ptr<ExtensionCountMap> extensionCounts,
                                                         std::shared_ptr<std::filesystem::path> placedAs = nullptr);

  /// Whether the engine writes that format (one of WriteExtensions()).
  static bool IsWritable(const std::string& extension);

  /// The parts in volume order (".partN.rar"; ".rar", ".r00"...; ".001"...), whatever order they came in.
  static std::vector<ArchivePartInput> OrderVolumes(std::vector<ArchivePartInput> parts);
};

}  // namespace tarvolin::platform::archive
