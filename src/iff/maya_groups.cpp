/*
 * Tells the four group identifiers of Maya's containers from other chunks.
 */
#include "iff/maya_groups.hpp"

namespace vexlora::detail {

bool is_maya_group(fourcc id) {
    return id == ids::for4 || id == ids::cat4 || id == ids::lis4 || id == ids::pro4;
}

}  // namespace vexlora::detail
