/*
 * Builds one tile document per operation and hands it to the tile updater. UpdateTiles empties the
 * tile and turns the queue on before sending; GetTileXml writes one binding for each of three
 * sizes through the Binding and Text helpers. No state is kept between calls, so an update starts
 * over from the operations it is given.
 */
#include "workflow/providers/LiveTilesProvider.h"

#include <pugixml.hpp>
#include <sstream>

#include "platform/system/TileUpdater.h"

namespace tarvolin::workflow {

namespace {

// Nodes in pugixml are light handles: passed by value, they still append to the caller's document,
// and they are valid only while that document lives.
pugi::xml_node Binding(pugi::xml_node visual, const char* templateName, const std::string& image) {
  auto binding = visual.append_child("binding");
  binding.append_attribute("template") = templateName;
  binding.append_attribute("branding") = "name";
  auto picture = binding.append_child("image");
  // The attribute keeps its own copy of the value, so the temporary string may end with this
  // statement.
  picture.append_attribute("src") = ("Assets\\TilesBG\\" + image).c_str();
  picture.append_attribute("placement") = "background";
  return binding;
}

void Text(pugi::xml_node binding, const char* style, const char* wrap, const std::string& text) {
  auto node = binding.append_child("text");
  if (style) node.append_attribute("hint-style") = style;
  if (wrap) node.append_attribute("hint-wrap") = wrap;
  // Empty text leaves a bare element, which the layouts below use as a blank line between the name
  // and the details.
  if (!text.empty()) node.text().set(text.c_str());
}

}  // namespace

LiveTilesProvider& LiveTilesProvider::Instance() {
  static LiveTilesProvider instance;
  return instance;
}

std::string LiveTilesProvider::GetTileXml(const Operation& operation) {
  // Every type other than Pack gets the second set of pictures.
  bool pack = operation.Type() == OperationType::Pack;
  pugi::xml_document document;
  auto visual = document.append_child("tile").append_child("visual");

  // This size leaves out the path, which the wide and large ones show.
  auto medium = Binding(visual, "TileMedium", pack ? MediumZipBackground : MediumBrimletBackground);
  Text(medium, "caption", "true", operation.Name());
  Text(medium, nullptr, nullptr, {});
  Text(medium, "captionsubtle", nullptr, operation.Size());

  auto wide = Binding(visual, "TileWide", pack ? WideZipBackground : WideBrimletBackground);
  Text(wide, "body", nullptr, operation.Name());
  Text(wide, nullptr, nullptr, {});
  Text(wide, "caption", nullptr, operation.Path());
  Text(wide, "caption", nullptr, operation.Size());

  auto large = Binding(visual, "TileLarge", pack ? LargeZipBackground : LargeBrimletBackground);
  Text(large, "body", "true", operation.Name());
  Text(large, nullptr, nullptr, {});
  Text(large, "caption", "true", operation.Path());
  Text(large, nullptr, nullptr, {});
  Text(large, "caption", nullptr, operation.Size());

  std::ostringstream out;
  // Saved without indentation or an XML declaration, so the string starts directly at the tile
  // element.
  document.save(out, "", pugi::format_raw | pugi::format_no_declaration);
  return out.str();
}

platform::system::TileNotification LiveTilesProvider::GetTileNotifications(const Operation& operation) {
  return platform::system::TileNotification(GetTileXml(operation));
}

void LiveTilesProvider::UpdateTiles(const std::vector<std::shared_ptr<Operation>>& operations) {
  auto updater = platform::system::TileUpdateManager::CreateTileUpdaterForApplication();
  updater->Clear();
  // Without the queue, each notification would replace the one before and only the last operation
  // would show. An empty list just leaves the tile cleared.
  updater->EnableNotificationQueue(true);
  for (const auto& operation : operations)
    if (operation) updater->Update(GetTileNotifications(*operation));
}

void LiveTilesProvider::ClearMainApplicationTile() {
  platform::system::TileUpdateManager::CreateTileUpdaterForApplication()->Clear();
}

}  // namespace tarvolin::workflow
