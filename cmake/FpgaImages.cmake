# Placeholder FPGA designs: the real bitstreams are not ours to ship, so a small host
# program generates one deterministic placeholder per stored image (with the image's
# inflated size), compresses it with zlib and writes a source file of qzcam_core that
# embeds them. Nothing generated is kept in the repository.
add_executable(qzcam_fpga_image_gen
  ${PROJECT_SOURCE_DIR}/tools/fpga-images/generate_fpga_images.cpp
  ${PROJECT_SOURCE_DIR}/sim/usb/fpga_placeholder.cpp
  ${PROJECT_SOURCE_DIR}/camera/usb/fpga_image_table.cpp
  ${PROJECT_SOURCE_DIR}/camera/camera_models.cpp)
target_include_directories(qzcam_fpga_image_gen PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(qzcam_fpga_image_gen PRIVATE ZLIB::ZLIB)

set(QZCAM_FPGA_IMAGES_SOURCE ${PROJECT_BINARY_DIR}/generated/fpga_embedded_images.cpp)
add_custom_command(
  OUTPUT ${QZCAM_FPGA_IMAGES_SOURCE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/generated
  COMMAND qzcam_fpga_image_gen ${QZCAM_FPGA_IMAGES_SOURCE}
  DEPENDS qzcam_fpga_image_gen
  COMMENT "Generating the placeholder FPGA images"
  VERBATIM)
target_sources(qzcam_core PRIVATE ${QZCAM_FPGA_IMAGES_SOURCE})
