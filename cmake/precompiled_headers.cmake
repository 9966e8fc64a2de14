# Precompiled headers: the library and standard headers that nearly every file of a target parses
# (Qt, QCoro, nlohmann::json, the standard library; GoogleTest and QtTest for the tests) are
# compiled once per target instead of once per file. Of the project's own headers only the cores
# go in that two thirds of all files include anyway and that seldom change (the number type, the
# async, record and SQL cores, and core/utils/ordered_json.h, which is nlohmann::json's header with
# the declarations that make every file call the one compiled copy of the JSON value's code): a
# change to one of them rebuilds every file, as it nearly did before. Their names are visible in
# every file, so a file-scope helper must not take one of theirs (an ambiguity fails the build).
# The domain layer's and the tests' precompiled headers carry besides the project's headers that
# their files parse most (lists below): a change to one of those rebuilds every file of the domain
# layer, or every test, where it rebuilt a third of them before; in exchange a build from nothing
# takes a tenth less of the tests' processor time.
# They are named in angle brackets and found through the target's include directories (src/):
# CMake writes a <...> entry into the generated cmake_pch.hxx as it is, whereas a path would be
# written as the checkout's absolute path, which makes the precompiled header of every checkout
# differ and a fresh clone elsewhere miss the whole compiler cache (CCACHE_BASEDIR rewrites the
# paths of the command line, not those inside a file).
#
# A file still includes what it uses; the precompiled header only makes the include cheap.

option(MARVO_PCH "Precompile the common library headers of each target" ON)
if(MARVO_PCH)
  # A precompiled header the compiler cannot use (other flags than the file's) fails the build
  # instead of silently costing the full parse again.
  add_compile_options(-Winvalid-pch)
endif()

set(MARVO_PCH_CORE
  <algorithm> <array> <chrono> <cmath> <exception> <functional> <map> <memory> <optional> <set>
  <stdexcept> <string> <tuple> <type_traits> <utility> <variant> <vector>
  <QByteArray> <QDateTime> <QHash> <QObject> <QPointer> <QSet> <QString> <QStringList> <QTimer>
  <QUrl> <QVariant>
  <qcoro/qcorotask.h> <core/utils/ordered_json.h>
  <core/utils/num.h> <core/async/stream.h> <core/async/completer.h> <core/async/cancellation.h>
  <core/record/fields.h> <core/record/value_ops.h> <core/record/json_codec.h>
  <core/database_sqlite/sql.h> <core/database_sqlite/sql_value_types.h>
  <core/database_sqlite/table.h>)

set(MARVO_PCH_WIDGETS ${MARVO_PCH_CORE}
  <QApplication> <QBoxLayout> <QDialog> <QKeyEvent> <QLabel> <QLineEdit> <QMouseEvent> <QPainter>
  <QPainterPath> <QScrollArea> <QWidget>)

# Of the project's own headers, those that most files of the domain layer parse (the parse time
# they took over all of those files, measured with -ftime-trace), and only headers that every file
# of the layer may include (src/layers.txt): a core file there includes no shared or feature
# header, and must not see one without including it, or the include rules could no longer tell.
set(MARVO_PCH_DOMAIN_OWN
  <deque> <QImage> <QThread>
  <core/network/rest_client.h> <core/database_sqlite/marvo_sqlite_database.h>
  <core/database_sqlite/daos/order_rows.h> <core/database_sqlite/daos/client_debt_dao.h>
  <core/database_sqlite/models/product_snapshot.h> <core/database_sqlite/models/order_snapshot.h>
  <core/database_sqlite/models/customer_snapshot.h> <core/database_sqlite/models/shop_snapshot.h>
  <core/database_sqlite/models/outbound_operation_record.h>
  <database/app_db/app_db.h> <database/legacy/types/catalogue_types.h>
  <database/legacy/types/order_types.h>)
set(MARVO_PCH_DOMAIN ${MARVO_PCH_CORE} ${MARVO_PCH_DOMAIN_OWN})

# The tests may include any header: the domain layer's list and those that most test files parse,
# by the same measure. A test file's helpers live in a namespace of their own, as a name here may
# be theirs too.
set(MARVO_PCH_TESTS ${MARVO_PCH_WIDGETS} <QTest> <gtest/gtest.h> ${MARVO_PCH_DOMAIN_OWN}
  <QAbstractItemView> <QAbstractItemModel> <QRegularExpression> <tsl/ordered_map.h>
  <core/config/env_config.h> <core/services/logging/log.h>
  <core/database_sqlite/daos/order_dao.h>
  <core/presentation/cubit.h> <core/presentation/bloc.h> <core/presentation/page.h>
  <core/presentation/route_arguments.h> <core/shared_ui/layout/layout_builder.h>
  <core/shared_ui/styles/app_colors.h> <core/shared_ui/styles/app_icons.h>
  <random> <QHttpServer> <QProcess> <QTimeZone> <qcoro/qcorosignal.h>
  <core/database_sqlite/daos/cashbox_dao.h>
  <core/database_sqlite/daos/product_import_dao.h> <core/database_sqlite/models/catalog_snapshots.h>
  <core/database_sqlite/models/user_snapshot.h>
  <core/database_sqlite/tables/application_table.h>
  <core/network/errors/server_exception.h> <core/network/http/http_client.h>
  <core/network/websocket/early_answer_cache.h> <core/network/websocket/websocket_service.h>
  <core/network/clients/orders/orders_api_client.h> <core/network/clients/orders/order_dto.h>
  <core/network/clients/products/products_api_client.h>
  <core/network/clients/customers/customers_api_client.h> <core/network/clients/customers/customer_records.h>
  <core/network/clients/debts/debts_api_client.h> <core/network/clients/product_import/product_import_dtos.h>
  <database/legacy/types/company_types.h>
  <database/legacy/types/customer_types.h>
  <shared/domain/order_entity.h>
  <features/till/public/sale_order_entity.h> <features/debts/domain/client_debt_repository.h>
  <features/sync_engine/public/outbound_intent_service.h>
  <features/sync_engine/outbound_sync/domain/entities/outbound_operation.h>
  <features/sync_engine/outbound_sync/domain/services/outbound_sync_engine.h>
  <features/sync_engine/public/inbound_sync_engine.h>
  <features/catalog/data/catalog_repository_impl.h>
  <features/sale/presentation/sale_bloc.h> <features/quick_sale/presentation/grocery_state.h>
  <features/sale/presentation/pages/new_sale_page.h> <features/quick_sale/presentation/quick_sale_page.h>
  <features/payment/presentation/pages/make_payment_page.h> <features/catalog/presentation/catalog_page.h>
  <support/back_office_api.h> <support/fake_back_office.h> <support/run_sync.h> <support/window_sizes.h>)

# marvo_precompile(<target> CORE|DOMAIN|WIDGETS|TESTS)
function(marvo_precompile target set)
  if(MARVO_PCH)
    target_precompile_headers(${target} PRIVATE ${MARVO_PCH_${set}})
  endif()
endfunction()

# marvo_precompile_like(<target> <other>): <target> compiles with the flags of <other> (the same
# options and the same macros as far as the headers above look at them) and uses <other>'s
# precompiled header instead of building an identical one. If the flags ever part, -Winvalid-pch
# fails the build and names the difference.
function(marvo_precompile_like target other)
  if(MARVO_PCH)
    target_precompile_headers(${target} REUSE_FROM ${other})
  endif()
endfunction()

# The test programs all compile with the flags of the test support library: they share its
# precompiled header instead of each building its own.
function(marvo_precompile_like_tests target)
  marvo_precompile_like(${target} marvo_test_support)
  # The tests' precompiled header is made at their optimisation: every user takes the same.
  target_compile_options(${target} PRIVATE ${MARVO_TEST_CODE_OPTIONS})
endfunction()
