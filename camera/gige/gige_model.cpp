/*
 * Maps a board identifier to a model code by a linear search of a fixed table. Several boards
 * share one code, and an unknown identifier gives 0.
 */
#include "camera/gige/gige_model.h"

namespace gige {
namespace {

struct BoardModelRow {
  uint32_t boardId;
  DeviceModelCode model;
};
constexpr BoardModelRow kBoardModels[] = {
    {0xAA310001, 200}, {0xAA310002, 200}, {0xAA310003, 201}, {0xAA310004, 202},
    {0xAA310005, 203}, {0xAA310006, 204}, {0xAA310007, 204}, {0xAA320001, 205},
};

}  // namespace

DeviceModelCode GigeModelFromBoardId(uint32_t boardId) {
  for (const BoardModelRow& row : kBoardModels) {
    if (row.boardId == boardId) return row.model;
  }
  return 0;
}

}  // namespace gige
