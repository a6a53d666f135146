# Resource embedding (filled in by the resource tools).
