#include "motiontool/tool_menus.h"

#include "motiontool/tool_commands.h"

namespace tervalo {

const std::vector<MenuEntry>& ToolMainMenu() {
  static const std::vector<MenuEntry> menu = {
      MenuPopup("&File",
                {MenuCommand("&New File", kCmdNew), MenuSeparator(),
                 MenuCommand("T&CE Load", kCmdTceLoad), MenuCommand("T&AE Lode", kCmdTaeLoad),
                 MenuSeparator(), MenuCommand("E&xit", kCmdExit)}),
      MenuPopup("&Edit",
                {MenuRadioCommand("&Move", kCmdMove, kDragModeRadioGroup),
                 MenuRadioCommand("&Rotate", kCmdRotate, kDragModeRadioGroup), MenuSeparator(),
                 MenuPopup("&Transform", {MenuRadioCommand("X", kCmdAxisX, kAxisRadioGroup),
                                          MenuRadioCommand("Y", kCmdAxisY, kAxisRadioGroup),
                                          MenuRadioCommand("Z", kCmdAxisZ, kAxisRadioGroup)})}),
      MenuPopup("&Setting", {MenuPopup("&Camera", {MenuCommand("&Top View", kCmdTopView),
                                                   MenuCommand("&Left View", kCmdLeftView),
                                                   MenuCommand("&Front View", kCmdFrontView)}),
                             MenuCommand("&Motion", kCmdMotion),
                             MenuCommand("Motion &List...", kCmdMotionList)}),
      MenuPopup(
          "&Option",
          {MenuPopup("&Rendering",
                     {MenuRadioCommand("&WireFrame", kCmdWireFrame, kRenderModeRadioGroup),
                      MenuRadioCommand("&Gouraud Shade", kCmdGouraudShade, kRenderModeRadioGroup),
                      MenuRadioCommand("&Flat Shade", kCmdFlatShade, kRenderModeRadioGroup)})}),
  };
  return menu;
}

const MenuEntry& ToolContextMenu() {
  static const MenuEntry popup = MenuPopup(
      "Popup",
      {MenuCommand("&New", kCmdNew), MenuSeparator(), MenuCommand("T&CE Load", kCmdTceLoad),
       MenuCommand("T&AE Lode", kCmdTaeLoad), MenuSeparator(),
       MenuRadioCommand("&Move", kCmdMove, kDragModeRadioGroup),
       MenuRadioCommand("&Rotate", kCmdRotate, kDragModeRadioGroup), MenuSeparator(),
       MenuPopup("&Transform", {MenuRadioCommand("&X", kCmdAxisX, kAxisRadioGroup),
                                MenuRadioCommand("&Y", kCmdAxisY, kAxisRadioGroup),
                                MenuRadioCommand("&Z", kCmdAxisZ, kAxisRadioGroup)}),
       MenuPopup("&Setting", {MenuPopup("&Camera", {MenuCommand("&Top View", kCmdTopView),
                                                    MenuCommand("&Left View", kCmdLeftView),
                                                    MenuCommand("&Front View", kCmdFrontView)})}),
       MenuPopup(
           "&Option",
           {MenuPopup("&Rendering",
                      {MenuRadioCommand("&WireFrame", kCmdWireFrame, kRenderModeRadioGroup),
                       MenuRadioCommand("&Gouraud Shade", kCmdGouraudShade, kRenderModeRadioGroup),
                       MenuRadioCommand("&Flat Shade", kCmdFlatShade, kRenderModeRadioGroup)})}),
       MenuSeparator(), MenuCommand("E&xit", kCmdExit)});
  return popup;
}

const char* CommandDescription(int command) {
  switch (command) {
    case kCmdExit:
      return "Viewer를 종료합니다.";
    case kCmdTceLoad:
      return "Tervalo Character File을 로드합니다.";
    case kCmdNew:
      return "모든 정보를 삭제하고 새로 작업을 시작합니다.";
    case kCmdTopView:
      return "카메라를 Top로 이동한다.";
    case kCmdLeftView:
      return "카메라를 Left로 이동한다.";
    case kCmdFrontView:
      return "카메라를 Front로 이동한다.";
    case kCmdWireFrame:
      return "렌더링 방식을 WireFrame으로 변경";
    case kCmdGouraudShade:
      return "렌더링 방식을 Gouraud Shade으로 변경";
    case kCmdFlatShade:
      return "렌더링 방식을 Flat Shade으로 변경";
    case kCmdLocalAxes:
      return "카메라를 로컬축을 중심으로 이동한다.";
    case kCmdAxisX:
      return "모든 작업에 X축만을 활성화 합니다.";
    case kCmdAxisY:
      return "모든 작업에 Y축만을 활성화 합니다.";
    case kCmdAxisZ:
      return "모든 작업에 Z축만을 활성화 합니다.";
    case kCmdMove:
      return "카메라를 이동합니다.";
    case kCmdRotate:
      return "카메라를 회전시킵니다.";
    case kCmdTaeLoad:
      return "Tervalo Animation File을 로드합니다.";
    case kCmdMotionFile:
      return "Character Motion 파일을 로드한다.";
    case kCmdMotion:
      return "캐릭터의 각 모션을 설정한다.";
    default:
      return nullptr;
  }
}

}  // namespace tervalo
