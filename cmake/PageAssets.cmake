# Files compiled into the program: the page build output (dist/ at the
# repository root, written by the page's Vite build) and the window icon.

# The installer page and the window icon; only the program links them, so the
# shell and its tests build without the page.
set(VANTEL_PAGE_DIST ${PROJECT_SOURCE_DIR}/dist)
set(VANTEL_PAGE_SOURCE ${PROJECT_SOURCE_DIR}/page)
set(page_table ${VANTEL_GENERATED_DIR}/assets/vantel_app_page_assets.cpp)
if(EXISTS ${VANTEL_PAGE_DIST}/index.html)
  vantel_asset_table(page_table ${VANTEL_PAGE_DIST} vantel::app::page_assets)
else()
  # Seeing dist/ appear makes the next build configure again and embed it.
  file(GLOB_RECURSE dist_files CONFIGURE_DEPENDS ${VANTEL_PAGE_DIST}/*)
  find_program(VANTEL_NPM npm)
  if(EXISTS ${VANTEL_PAGE_SOURCE}/package.json AND EXISTS ${VANTEL_PAGE_SOURCE}/node_modules AND VANTEL_NPM)
    add_custom_command(
      OUTPUT ${page_table}
      COMMAND ${VANTEL_NPM} run --silent build
      COMMAND vantel_embed_assets table ${VANTEL_PAGE_DIST} ${page_table} vantel::app::page_assets
      WORKING_DIRECTORY ${VANTEL_PAGE_SOURCE}
      DEPENDS vantel_embed_assets
      COMMENT "Building the page (dist/ is missing)"
      VERBATIM)
  else()
    message(WARNING "The page build output ${VANTEL_PAGE_DIST} is missing; the installer will not build. "
                    "Run ./dev build (it builds page/ first).")
    add_custom_command(
      OUTPUT ${page_table}
      COMMAND ${CMAKE_COMMAND} -E echo "error: ${VANTEL_PAGE_DIST} is missing: run ./dev build (it builds page/ first)"
      COMMAND ${CMAKE_COMMAND} -E false
      VERBATIM)
  endif()
endif()

set(VANTEL_WINDOW_ICON ${PROJECT_SOURCE_DIR}/native/icons/window-icon.png)
vantel_embedded_bytes(window_icon ${VANTEL_WINDOW_ICON} vantel::app::window_icon_png)

add_library(vantel_page_assets STATIC ${page_table} ${window_icon})
vantel_include_root(vantel_page_assets app/page_assets.hpp)
# The generated table fills in the shell's asset table.
target_link_libraries(vantel_page_assets PUBLIC vantel_shell)
