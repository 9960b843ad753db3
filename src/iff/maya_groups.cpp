/*
 * Tells the four group identifiers apart from those of other chunks.
 */
#include "iff/maya_groups.hpp"

bool is_maya_group(fourcc id) {
    return id == ids::for4 || id == ids::cat4 || id == ids::lis4 || id == ids::pro4;
}
