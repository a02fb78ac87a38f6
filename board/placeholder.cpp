namespace varlok {}
