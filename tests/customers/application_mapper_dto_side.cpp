/*
 * Parses JSON text into a shared server record, which callers can hold through a forward
 * declaration alone.
 */
#include "application_mapper_test_support.h"
#include "core/network/clients/applications/applications_api_client.h"

namespace marvo::test {

std::shared_ptr<const ApplicationDto> applicationDtoFromJson(const char* json) {
    return std::make_shared<const ApplicationDto>(fromJson<ApplicationDto>(Json::parse(json)));
}

}  // namespace marvo::test
