#pragma once

#include <QStringList>

#include <memory>

namespace marvo {
struct ApplicationDto;
struct ApplicationEntity;
struct ApplicationTableData;
}  // namespace marvo

// The server record, the entity and the table row come from three record facilities whose
// headers cannot share a translation unit; each test file builds one side and receives the
// others from these helpers.
namespace marvo::test {
std::shared_ptr<const ApplicationDto> applicationDtoFromJson(const char* json);
std::shared_ptr<const ApplicationEntity> applicationEntity(bool active, QStringList phones);
std::shared_ptr<const ApplicationTableData> applicationRowWithoutPhones(const QString& site);
}  // namespace marvo::test
