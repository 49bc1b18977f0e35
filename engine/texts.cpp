/*
 * Builds each text the rules show or speak by joining fixed UTF-8 pieces with numbers from
 * std::to_string.
 */
#include "engine/texts.h"

namespace cratory {

std::string LevelText(std::int32_t levelNo) {
  return "当前是第" + std::to_string(levelNo) + "关";
}

std::string MoveText(std::int32_t moveCount) {
  return "你的移动步数为" + std::to_string(moveCount);
}

std::string ResultMessage(std::int32_t best, std::int32_t moveCount, Outcome outcome) {
  const char* line = "";
  switch (outcome) {
    case Outcome::Record:
      line = "恭喜!你创造了记录!";
      break;
    case Outcome::Equal:
      line = "好!你追平了记录!";
      break;
    case Outcome::ShortOfRecord:
      line = "完成!你还要多锻炼锻炼!";
      break;
  }
  return "最好步数:" + std::to_string(best) + "  您的步数:" + std::to_string(moveCount) + "\r" +
         line;
}

std::string CellName(CellCode code) {
  // Keeper codes are tested first, by predicate, and kOutside falls to the empty default.
  if (IsKeeperOnFloor(code)) return "搬运工";
  if (IsKeeperOnTarget(code)) return "目标上的搬运工";
  switch (code) {
    case kWall:
      return "墙";
    case kFloor:
      return "地板";
    case kTarget:
      return "目标";
    case kBoxOnFloor:
      return "箱子";
    case kBoxOnTarget:
      return "目标上的箱子";
    default:
      return "";
  }
}

namespace {

const char* WalkText(const Direction& d) {
  if (d == kUp) return "向上走";
  if (d == kDown) return "向下走";
  if (d == kLeft) return "向左走";
  // Every direction other than the first three gets this text.
  return "向右走";
}

}  // namespace

std::string MoveReport(std::optional<Direction> arrow, MoveOutcome outcome,
                       std::int32_t boxesLeft) {
  // The refused text stays unless an arrow came with Walked or Pushed, so a key that is no arrow
  // always reports it, whatever the outcome.
  std::string what = "走不动";
  if (arrow && outcome == MoveOutcome::Walked) what = WalkText(*arrow);
  if (arrow && outcome == MoveOutcome::Pushed) what = "推箱子";
  return what + "，还有" + std::to_string(boxesLeft) + "个箱子不在目标上";
}

std::string BoxName(std::int32_t levelNo) {
  return "box" + std::to_string(levelNo);
}

}  // namespace cratory
