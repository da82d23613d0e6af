# Compiling files into the program with the Brotli asset embedder
# (native/tools), which must be added before this file is included.

# Generates <out_var> = a .cpp defining `AssetTable <function>()` from every file
# below <dir>. The file list is globbed with CONFIGURE_DEPENDS, so adding or
# removing a file re-runs the embedder.
function(vantel_asset_table out_var dir function)
  string(REPLACE "::" "_" stem "${function}")
  set(output ${VANTEL_GENERATED_DIR}/assets/${stem}.cpp)
  file(GLOB_RECURSE files CONFIGURE_DEPENDS ${dir}/*)
  add_custom_command(
    OUTPUT ${output}
    COMMAND vantel_embed_assets table ${dir} ${output} ${function}
    DEPENDS vantel_embed_assets ${files}
    COMMENT "Embedding ${dir}"
    VERBATIM)
  set(${out_var} ${output} PARENT_SCOPE)
endfunction()

# Generates <out_var> = a .cpp defining `std::span<const unsigned char> <function>()`
# with the bytes of <file>.
function(vantel_embedded_bytes out_var file function)
  string(REPLACE "::" "_" stem "${function}")
  set(output ${VANTEL_GENERATED_DIR}/assets/${stem}.cpp)
  add_custom_command(
    OUTPUT ${output}
    COMMAND vantel_embed_assets bytes ${file} ${output} ${function}
    DEPENDS vantel_embed_assets ${file}
    COMMENT "Embedding ${file}"
    VERBATIM)
  set(${out_var} ${output} PARENT_SCOPE)
endfunction()

file(MAKE_DIRECTORY ${VANTEL_GENERATED_DIR}/assets)
