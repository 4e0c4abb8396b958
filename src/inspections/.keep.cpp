// inspections
