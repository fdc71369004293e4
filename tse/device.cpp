/*
 * Gives the operation's name that goes into the signed log data; a value outside the enum falls
 * back to "StartTransaction".
 */
#include "tse/device.h"

namespace kasse::tse {

const char* operation_name(Operation operation) {
  switch (operation) {
    case Operation::start: return "StartTransaction";
    case Operation::update: return "UpdateTransaction";
    case Operation::finish: return "FinishTransaction";
  }
  return "StartTransaction";
}

}  // namespace kasse::tse
