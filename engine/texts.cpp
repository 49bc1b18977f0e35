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

std::string BoxName(std::int32_t levelNo) {
  return "box" + std::to_string(levelNo);
}

}  // namespace cratory
