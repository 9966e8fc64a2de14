#pragma once

namespace marvo {

struct ApplicationDto;
struct ApplicationEntity;
struct ApplicationTableData;

// Throws std::logic_error "application response has no id" for a record without an id.
struct ApplicationDtoMapper {
    [[nodiscard]] static ApplicationEntity toEntity(const ApplicationDto& dto);
};
struct ApplicationEntityMapper {
    [[nodiscard]] static ApplicationTableData toTableData(const ApplicationEntity& entity);
};
struct ApplicationTableDataMapper {
    [[nodiscard]] static ApplicationEntity toEntity(const ApplicationTableData& row);
};

}  // namespace marvo
