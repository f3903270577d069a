#pragma once
// Names the rows of a parameterised test after their `name`, so that a failure says which row:
// INSTANTIATE_TEST_SUITE_P(Prefix, Suite, ::testing::ValuesIn(kRows), testsupport::RowName()).

#include <gtest/gtest.h>

#include <string>

namespace testsupport {

struct RowName {
    template <class Row>
    std::string operator()(const ::testing::TestParamInfo<Row>& row) const {
        return std::string(row.param.name);
    }
};

}  // namespace testsupport
